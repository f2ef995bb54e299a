#include "BmpChecks.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <utility>

namespace imageproc::codecs::bmptest {

Decoded decode(const std::string& bytes, const DecodeLimits& limits) {
    Decoded d;
    d.result = decodeBmp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         limits, d.pixels);
    return d;
}

std::optional<QImage> qtPicture(const std::string& bytes) {
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image)) return std::nullopt;
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(kPictureBackground);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

::testing::AssertionResult samePixels(const QImage& expected, const PixelBuffer& got) {
    if (got.width() != expected.width() || got.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << "size " << got.width() << " x " << got.height() << ", expected "
               << expected.width() << " x " << expected.height();
    }
    for (int y = 0; y < got.height(); ++y) {
        const auto* want = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            if (got.row(y)[x] != want[x]) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << got.row(y)[x]
                       << ", expected " << want[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pixelsAre(const PixelBuffer& got, int width,
                                     const std::vector<std::uint32_t>& expected) {
    const int height = static_cast<int>(expected.size()) / width;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, expected[y * width + x]);
    }
    return samePixels(picture, got);
}

testing::BmpFile twoColours(std::uint16_t bits, std::vector<std::uint32_t> indices) {
    testing::BmpFile f;
    f.width = static_cast<std::int32_t>(indices.size());
    f.bits = bits;
    f.coloursUsed = 2;
    f.palette = {0xFF0000, 0x00FF00};
    f.pixels = testing::packedRows(f.width, bits, indices);
    return f;
}

testing::BmpFile rle8(int width, int height, std::string data) {
    testing::BmpFile f;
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
