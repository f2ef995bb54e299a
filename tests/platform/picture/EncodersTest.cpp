// The PNG and JPEG encoders over plain pixels, read back through Qt's readers.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/picture/Encoders.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

namespace imageproc::codecs {
namespace {

// width x height pixels, in rows padded past the picture: every channel varying from pixel to
// pixel, or smooth colours, which JPEG keeps well.
struct Pixels {
    Pixels(int width, int height, int padding, bool smooth = false) : width(width), height(height) {
        stride = width + padding;
        values.assign(static_cast<std::size_t>(stride) * height, 0x12345678u);  // padding junk
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t r = smooth ? 40 + x * 160 / width : (x * 29 + y * 7) % 256;
                const std::uint32_t g = smooth ? 200 - y * 150 / height : (x * 3 + y * 31) % 256;
                const std::uint32_t b = smooth ? 90 + (x + y) % 7 : (x * y + 11) % 256;
                values[static_cast<std::size_t>(y) * stride + x] =
                    0xFF000000u | r << 16 | g << 8 | b;
            }
        }
    }
    PixelView view() const { return {values.data(), width, height, stride * 4}; }
    std::uint32_t at(int x, int y) const {
        return values[static_cast<std::size_t>(y) * stride + x] & 0xFFFFFFu;
    }

    int width;
    int height;
    int stride;
    std::vector<std::uint32_t> values;
};

QImage decoded(const Encoded& encoded) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(encoded.bytes.data()),
                       static_cast<int>(encoded.bytes.size()));
    return image.convertToFormat(QImage::Format_RGB32);
}

int largestDifference(const QImage& image, const Pixels& pixels) {
    int worst = 0;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t a = image.pixel(x, y) & 0xFFFFFFu;
            const std::uint32_t b = pixels.at(x, y);
            for (int shift : {0, 8, 16}) {
                const int d =
                    static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
                worst = std::max(worst, std::abs(d));
            }
        }
    }
    return worst;
}

// The same settings through the library's own memory destination, as a reference for the bytes.
std::string libraryJpeg(const PixelView& picture, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &bytes, &length);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto* base = reinterpret_cast<const unsigned char*>(picture.pixels);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(base + info.next_scanline * picture.strideBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string result(reinterpret_cast<const char*>(bytes), length);
    std::free(bytes);
    return result;
}

struct Size {
    const char* name;
    int width;
    int height;
    int padding;  // pixels at the end of each row that are not the picture's
};
void PrintTo(const Size& c, std::ostream* os) {
    *os << c.name;
}

class Encoders : public ::testing::TestWithParam<Size> {};

TEST_P(Encoders, PngGivesBackEveryPixel) {
    const Pixels pixels(GetParam().width, GetParam().height, GetParam().padding);
    const Encoded png = encodePng(pixels.view());
    ASSERT_TRUE(png.ok()) << png.reason;
    const QImage image = decoded(png);
    ASSERT_EQ(image.size(), QSize(pixels.width, pixels.height));
    EXPECT_EQ(largestDifference(image, pixels), 0);
}

TEST_P(Encoders, JpegGivesBackThePictureWithinItsLoss) {
    const Pixels pixels(GetParam().width, GetParam().height, GetParam().padding, true);
    const Encoded jpeg = encodeJpeg(pixels.view(), 100);
    ASSERT_TRUE(jpeg.ok()) << jpeg.reason;
    const QImage image = decoded(jpeg);
    ASSERT_EQ(image.size(), QSize(pixels.width, pixels.height));
    EXPECT_LE(largestDifference(image, pixels), 16);
    // Red and blue swapped, or a row read from the wrong place, would be far off.
}

// Noise at quality 100 makes about a megabyte at the largest size, so the output grows many times.
TEST_P(Encoders, JpegBytesAreThoseOfTheLibrarysOwnDestination) {
    const Pixels pixels(GetParam().width, GetParam().height, GetParam().padding);
    for (const int quality : {90, 100}) {
        const Encoded jpeg = encodeJpeg(pixels.view(), quality);
        ASSERT_TRUE(jpeg.ok()) << jpeg.reason;
        EXPECT_TRUE(jpeg.bytes == libraryJpeg(pixels.view(), quality)) << "quality " << quality;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Encoders,
                         ::testing::Values(Size{"one_pixel", 1, 1, 0}, Size{"odd", 17, 5, 0},
                                           Size{"padded_rows", 9, 7, 3},
                                           Size{"one_column", 1, 40, 1},
                                           Size{"largest", 800, 800, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncoderRefusals, NothingToWriteOrAQualityOutOfRange) {
    const Pixels pixels(4, 4, 0);
    EXPECT_FALSE(encodePng({nullptr, 4, 4, 16}).ok());
    EXPECT_FALSE(encodePng({pixels.values.data(), 0, 4, 16}).ok());
    EXPECT_FALSE(encodeJpeg({nullptr, 4, 4, 16}, 90).ok());
    EXPECT_EQ(encodeJpeg(pixels.view(), 0).reason, "the JPEG quality must be from 1 to 100");
    EXPECT_FALSE(encodeJpeg(pixels.view(), 101).ok());
    EXPECT_TRUE(encodeJpeg(pixels.view(), 1).ok());
}

}  // namespace
}  // namespace imageproc::codecs
