#include "CommandTest.h"

#include "commands/Commands.h"
#include "platform/picture/BmpEncoder.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {

std::string CommandTest::bitmap(const std::string& name, const QImage& picture) const {
    testing::writeFile(path(name), bitmapFileBytes(testing::pixelsOf(picture)));
    return path(name);
}

Outcome CommandTest::open(const std::string& file) {
    host.dialogAnswers.push_back(file);
    return commands::FileOpen(host, *session_);
}

Outcome CommandTest::save(const std::string& file) {
    host.dialogAnswers.push_back(file);
    return commands::FileSave(host, *session_);
}

namespace {

template <class Expected>
::testing::AssertionResult compare(const ImgMod& img, QRect area, Expected expected) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const Rgb16 want = expected(x, y);
            const Rgb16 got = img.PixelStore[y][x];
            if (got != want) {
                return ::testing::AssertionFailure()
                       << "record (" << x << ", " << y << ") is (" << got.c[0] << ", " << got.c[1]
                       << ", " << got.c[2] << "), not (" << want.c[0] << ", " << want.c[1] << ", "
                       << want.c[2] << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::int16_t channel(int value) {
    return static_cast<std::int16_t>(value);
}

}  // namespace

::testing::AssertionResult storeHolds(const ImgMod& img, const QImage& picture, QRect area) {
    return compare(img, area, [&](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        return Rgb16{{channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p))}};
    });
}

::testing::AssertionResult storeIs(const ImgMod& img, Rgb16 r, QRect area) {
    return compare(img, area, [&](int, int) { return r; });
}

}  // namespace imageproc
