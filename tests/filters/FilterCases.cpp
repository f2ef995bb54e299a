#include "FilterCases.h"

#include <array>

#include "FilterTables.h"
#include "commands/Commands.h"

namespace imageproc::testing {

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

std::span<const FilterCase> frameFilters() {
    static const std::array kFilters{
        FilterCase{"Smooth", commands::ProcessSmooth, "Smoothing image ...", 1,
                   StartRead::AfterProgressShown},
        FilterCase{"Sharpen", commands::ProcessSharpen, "Sharpening image ...", 1,
                   StartRead::First},
        FilterCase{"Emboss", commands::ProcessEmboss, "Embossing image ...", 1,
                   StartRead::AfterWorkSurface},
        FilterCase{"Diffuse", commands::ProcessDiffuse, "Diffusing image ...", 2, StartRead::First},
        FilterCase{"Solarize", commands::ProcessSolarize, "Solarizing image ...", 1,
                   StartRead::AfterProgressShown},
    };
    return kFilters;
}

QImage expectedOnCorner(const FilterCase& filter, int width, int height) {
    const QImage run = pictureOf(filter.name);
    QImage expected = withBlackInterior(pictureOf("picture").copy(0, 0, width, height));
    for (int y = filter.inset; y <= height - 1 - filter.inset; ++y) {
        for (int x = filter.inset; x <= width - 1 - filter.inset; ++x)
            expected.setPixel(x, y, run.pixel(x, y));
    }
    return expected;
}

QImage withBlackInterior(const QImage& picture) {
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 1; y < result.height() - 1; ++y) {
        for (int x = 1; x < result.width() - 1; ++x)
            result.setPixel(x, y, 0xFF000000u);
    }
    return result;
}

}  // namespace imageproc::testing
