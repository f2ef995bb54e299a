#include "FilterCases.h"

#include <array>

#include "commands/Commands.h"
#include "filters/Colour.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"
#include "platform/gdi.h"
#include "support/Program.h"

namespace imageproc::testing {

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

std::span<const FilterCase> frameFilters() {
    static const std::array kFilters{
        FilterCase{"Smooth", commands::ProcessSmooth, "Smoothing image ...", 1,
                   StartRead::AfterProgressShown,
                   [](const ImgMod& img, Random&, int y, int x) { return SmoothRule{img}(y, x); }},
        FilterCase{"Sharpen", commands::ProcessSharpen, "Sharpening image ...", 1, StartRead::First,
                   [](const ImgMod& img, Random&, int y, int x) { return SharpenRule{img}(y, x); }},
        FilterCase{"Emboss", commands::ProcessEmboss, "Embossing image ...", 1,
                   StartRead::AfterWorkSurface,
                   [](const ImgMod& img, Random&, int y, int x) { return EmbossRule{img}(y, x); }},
        FilterCase{"Diffuse", commands::ProcessDiffuse, "Diffusing image ...", 2, StartRead::First,
                   [](const ImgMod& img, Random& random, int y, int x) {
                       return DiffuseRule{img, random}(y, x);
                   }},
        FilterCase{
            "Solarize", commands::ProcessSolarize, "Solarizing image ...", 1,
            StartRead::AfterProgressShown,
            [](const ImgMod& img, Random&, int y, int x) { return SolarizeRule{img}(y, x); }},
    };
    return kFilters;
}

QImage expectedAfter(const QImage& before, const ImgMod& img, const FilterCase& filter,
                     Random& random) {
    QImage expected = before.convertToFormat(QImage::Format_RGB32);
    for (int y = 1; y < expected.height() - 1; ++y) {
        for (int x = 1; x < expected.width() - 1; ++x)
            expected.setPixel(x, y, 0xFF000000u);
    }
    const int inset = filter.inset;
    for (int y = inset; y <= img.ImageHeight - 1 - inset; ++y) {
        for (int x = inset; x <= img.ImageWidth - 1 - inset; ++x) {
            const gdi::COLORREF colour = composeColour(filter.rule(img, random, y, x));
            if (x < expected.width() - 1 && y < expected.height() - 1) {
                expected.setPixel(x, y, gdi::toRgb32(colour));
            }
        }
    }
    return expected;
}

}  // namespace imageproc::testing
