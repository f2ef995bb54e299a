#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "JpegFiles.h"
#include "OldLoader.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::codecs {
namespace {

using namespace imageproc::testing;  // the JPEG files the tests make

QImage qtPicture(const std::string& bytes) {
    return imageproc::testing::oldLoaderPixels(bytes);
}

std::string made(int width, int height, const JpegOptions& options) {
    return madeJpeg(width, height, options);
}

// An APP1 segment placed right after the start of the picture.
std::string withApp1(const std::string& jpeg, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment.push_back(static_cast<char>(length >> 8));
    segment.push_back(static_cast<char>(length & 0xFF));
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// Stray bytes put before the first marker `marker` after the `after`-th (from 0), where a
// segment ends: between header segments, or after a comment put between two scans.
std::string strayBefore(const std::string& jpeg, const char* marker, int after = 0) {
    std::size_t at = 0;
    for (int i = 0; i <= after; ++i)
        at = jpeg.find(marker, at + 1);
    return jpeg.substr(0, at) + "stray bytes between segments" + jpeg.substr(at);
}
std::string commentBetweenScans(const std::string& jpeg) {
    const std::size_t second = jpeg.find("\xFF\xDA", jpeg.find("\xFF\xDA") + 2);
    const std::string comment("\xFF\xFE\x00\x06note", 8);
    return strayBefore(jpeg.substr(0, second) + comment + jpeg.substr(second), "\xFF\xDA", 1);
}

struct GoodFile {
    const char* name;
    std::function<std::string()> bytes;
};
void PrintTo(const GoodFile& c, std::ostream* os) {
    *os << c.name;
}

class SamePixelsAsQt : public ::testing::TestWithParam<GoodFile> {};

TEST_P(SamePixelsAsQt, Decodes) {
    const std::string bytes = GetParam().bytes();
    PixelBuffer out;
    const DecodeResult result = decodeJpeg(bytesOf(bytes), {}, out);
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(imageproc::testing::samePixels(out, qtPicture(bytes)));
}

JpegOptions sampled(int h, int v) {
    JpegOptions o;
    o.lumaH = h;
    o.lumaV = v;
    return o;
}

JpegOptions coloured(JpegColours colours) {
    JpegOptions o;
    o.colours = colours;
    o.lumaH = o.lumaV = 1;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, SamePixelsAsQt,
    ::testing::Values(
        GoodFile{"qt_q10_1x1", [] { return qtJpeg(1, 1, 10); }},
        GoodFile{"qt_q50_31x47", [] { return qtJpeg(31, 47, 50); }},
        GoodFile{"qt_q75_64x64", [] { return qtJpeg(64, 64, 75); }},
        GoodFile{"qt_q95_257x129", [] { return qtJpeg(257, 129, 95); }},
        GoodFile{"qt_q90_800x800", [] { return qtJpeg(800, 800, 90); }},
        GoodFile{"qt_progressive_93x61", [] { return qtProgressive(93, 61); }},
        GoodFile{"sampling_420_45x29", [] { return made(45, 29, sampled(2, 2)); }},
        GoodFile{"sampling_422_45x29", [] { return made(45, 29, sampled(2, 1)); }},
        GoodFile{"sampling_440_45x29", [] { return made(45, 29, sampled(1, 2)); }},
        GoodFile{"sampling_444_45x29", [] { return made(45, 29, sampled(1, 1)); }},
        GoodFile{"sampling_411_45x29", [] { return made(45, 29, sampled(4, 1)); }},
        GoodFile{"grayscale_37x21", [] { return made(37, 21, coloured(JpegColours::Grayscale)); }},
        GoodFile{"rgb_untransformed_37x21",
                 [] { return made(37, 21, coloured(JpegColours::Rgb)); }},
        GoodFile{"cmyk_adobe_37x21", [] { return made(37, 21, coloured(JpegColours::Cmyk)); }},
        GoodFile{"ycck_adobe_37x21", [] { return made(37, 21, coloured(JpegColours::Ycck)); }},
        GoodFile{"progressive_422_50x30",
                 [] {
                     JpegOptions o = sampled(2, 1);
                     o.progressive = true;
                     return made(50, 30, o);
                 }},
        GoodFile{"progressive_grayscale_50x30",
                 [] {
                     JpegOptions o = coloured(JpegColours::Grayscale);
                     o.progressive = true;
                     return made(50, 30, o);
                 }},
        GoodFile{"restart_every_row_70x50",
                 [] {
                     JpegOptions o;
                     o.restartRows = 1;
                     return made(70, 50, o);
                 }},
        GoodFile{"restart_every_3_blocks_70x50",
                 [] {
                     JpegOptions o;
                     o.restartBlocks = 3;
                     return made(70, 50, o);
                 }},
        GoodFile{"arithmetic_coded_40x24",
                 [] {
                     JpegOptions o;
                     o.arithmetic = true;
                     return made(40, 24, o);
                 }},
        GoodFile{"extraneous_bytes_before_a_marker",
                 [] {
                     const std::string jpeg = qtJpeg(40, 24, 90);
                     return jpeg.substr(0, jpeg.size() - 2) + "junk" + "\xFF\xD9";
                 }},
        GoodFile{"stray_bytes_between_header_segments",
                 [] { return strayBefore(qtJpeg(40, 24, 90), "\xFF\xC0"); }},
        GoodFile{"stray_bytes_before_the_scan",
                 [] { return strayBefore(qtJpeg(40, 24, 90), "\xFF\xDA"); }},
        GoodFile{"stray_bytes_after_a_comment_between_scans",
                 [] { return commentBetweenScans(qtProgressive(40, 24)); }},
        GoodFile{"bytes_after_the_end", [] { return qtJpeg(40, 24, 90) + "trailing"; }},
        GoodFile{"exif_1", [] { return withExifOrientation(qtJpeg(37, 21, 90), 1); }},
        GoodFile{"exif_2_mirrored", [] { return withExifOrientation(qtJpeg(37, 21, 90), 2); }},
        GoodFile{"exif_3_turned", [] { return withExifOrientation(qtJpeg(37, 21, 90), 3); }},
        GoodFile{"exif_4_flipped", [] { return withExifOrientation(qtJpeg(37, 21, 90), 4); }},
        GoodFile{"exif_5_transposed", [] { return withExifOrientation(qtJpeg(37, 21, 90), 5); }},
        GoodFile{"exif_6_right", [] { return withExifOrientation(qtJpeg(37, 21, 90), 6); }},
        GoodFile{"exif_7_transversed", [] { return withExifOrientation(qtJpeg(37, 21, 90), 7); }},
        GoodFile{"exif_8_left", [] { return withExifOrientation(qtJpeg(37, 21, 90), 8); }},
        GoodFile{"exif_6_tall_strips_61x300",
                 [] { return withExifOrientation(qtJpeg(61, 300, 90), 6); }},
        GoodFile{"exif_7_cmyk",
                 [] { return withExifOrientation(made(37, 21, coloured(JpegColours::Cmyk)), 7); }},
        GoodFile{"exif_3_cmyk",
                 [] { return withExifOrientation(made(37, 21, coloured(JpegColours::Cmyk)), 3); }},
        GoodFile{
            "exif_8_grayscale",
            [] { return withExifOrientation(made(37, 21, coloured(JpegColours::Grayscale)), 8); }},
        GoodFile{"exif_behind_an_xmp_app1_is_not_read",
                 [] {
                     const std::string exif = withExifOrientation(qtJpeg(37, 21, 90), 6);
                     return withApp1(exif, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Header sizes are judged before any pixel memory is taken.
class JpegSizeCheck : public ::testing::Test {
protected:
    DecodeResult decode(const std::string& bytes, DecodeLimits limits) {
        allocations_ = PixelBuffer::allocationCount();
        return decodeJpeg(bytesOf(bytes), limits, out_);
    }
    bool tookMemory() const { return PixelBuffer::allocationCount() != allocations_; }

    PixelBuffer out_;

private:
    std::uint64_t allocations_ = 0;
};

TEST_F(JpegSizeCheck, LargerThanTheSideLimitIsOversizedFromTheHeader) {
    const std::string bytes = jpegClaiming(8192, 8192);
    EXPECT_LT(bytes.size(), 1000u);
    const DecodeResult result = decode(bytes, {.maxSide = 800});
    EXPECT_EQ(result.status, DecodeStatus::Oversized);
    EXPECT_EQ(result.width, 8192);
    EXPECT_EQ(result.height, 8192);
    EXPECT_FALSE(tookMemory());
}

TEST_F(JpegSizeCheck, OversizedGivesTheUprightSize) {
    const DecodeResult result =
        decode(withExifOrientation(jpegClaiming(1000, 500), 6), {.maxSide = 800});
    EXPECT_EQ(result.status, DecodeStatus::Oversized);
    EXPECT_EQ(result.width, 500);
    EXPECT_EQ(result.height, 1000);
}

TEST_F(JpegSizeCheck, MoreThanTheMemoryLimitIsRefusedBeforeDecoding) {
    const DecodeResult result = decode(jpegClaiming(9000, 9000), {});
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_EQ(result.reason,
              "The picture is too large to load: 9000 x 9000 pixels need more than 256 MB");
    EXPECT_FALSE(tookMemory());
}

TEST_F(JpegSizeCheck, ASmallPictureAfterALargeOneIsWhole) {
    const std::string large = qtJpeg(120, 90, 90);
    const std::string small = withExifOrientation(qtJpeg(17, 9, 90), 6);
    ASSERT_TRUE(decode(large, {}).decoded());
    ASSERT_TRUE(decode(small, {}).decoded());
    EXPECT_TRUE(imageproc::testing::samePixels(out_, qtPicture(small)));
}

}  // namespace
}  // namespace imageproc::codecs
