#include "BmpChecks.h"

#include <utility>

#include "OldLoader.h"

namespace imageproc::codecs::bmptest {

Decoded decode(const std::string& bytes, const DecodeLimits& limits) {
    Decoded d;
    d.result = decodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         limits, d.pixels);
    return d;
}

std::optional<QImage> qtPicture(const std::string& bytes) {
    QImage picture = testing::oldLoaderPixels(bytes);
    if (picture.isNull()) return std::nullopt;
    return picture;
}

::testing::AssertionResult pixelsAre(const PixelBuffer& got, int width,
                                     const std::vector<std::uint32_t>& expected) {
    const int height = static_cast<int>(expected.size()) / width;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, expected[y * width + x]);
    }
    return testing::samePixels(got, picture);
}

std::vector<std::uint32_t> pattern(int width, int height, std::uint32_t modulo) {
    return testing::bmpPattern(width, height, modulo);
}

BmpFile indexed(int width, int height, std::uint16_t bits, std::uint32_t colours) {
    return testing::indexedBmp(width, height, bits, colours);
}

BmpFile direct(int width, int height, std::uint16_t bits, std::vector<std::uint32_t> values) {
    return testing::directBmp(width, height, bits, std::move(values));
}

BmpFile twoColours(std::uint16_t bits, std::vector<std::uint32_t> indices) {
    BmpFile f;
    f.width = static_cast<std::int32_t>(indices.size());
    f.bits = bits;
    f.coloursUsed = 2;
    f.palette = {0xFF0000, 0x00FF00};
    f.pixels = testing::packedRows(f.width, bits, indices);
    return f;
}

BmpFile rle8(int width, int height, std::string data) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = 8;
    f.compression = testing::kBmpRle8;
    f.coloursUsed = 3;
    f.palette = {0x0000FF, 0xFF0000, 0x00FF00};
    f.pixels = std::move(data);
    return f;
}

}  // namespace imageproc::codecs::bmptest
