#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "JpegFiles.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::codecs {
namespace {

using imageproc::testing::cut;
using imageproc::testing::encoded;
using imageproc::testing::gradientPicture;
using imageproc::testing::jpegClaiming;
using imageproc::testing::JpegColours;
using imageproc::testing::JpegOptions;
using imageproc::testing::libjpegFile;
using imageproc::testing::withExifOrientation;
using ::testing::HasSubstr;

std::span<const std::uint8_t> span(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// What the old loader showed: Qt's reader, turned upright, as RGB32.
QImage qtPicture(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

::testing::AssertionResult samePixels(const QImage& expected, const PixelBuffer& actual) {
    if (expected.isNull()) return ::testing::AssertionFailure() << "Qt did not read the file";
    if (expected.width() != actual.width() || expected.height() != actual.height()) {
        return ::testing::AssertionFailure()
               << "size " << actual.width() << " x " << actual.height() << ", Qt's "
               << expected.width() << " x " << expected.height();
    }
    for (int y = 0; y < actual.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.row(y)[x] != line[x]) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << actual.row(y)[x]
                       << ", Qt's " << line[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

QImage photo(int width, int height) {
    return gradientPicture(width, height);
}

std::string qtJpeg(int width, int height, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photo(width, height).save(&buffer, "jpg", quality);
    return bytes.toStdString();
}

std::string qtProgressive(int width, int height) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setProgressiveScanWrite(true);
    writer.setOptimizedWrite(true);
    writer.write(photo(width, height));
    return bytes.toStdString();
}

std::string made(int width, int height, JpegOptions options) {
    return libjpegFile(photo(width, height), options);
}

// An APP1 segment placed right after the start of the picture.
std::string withApp1(const std::string& jpeg, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xFF\xE1";
    segment.push_back(static_cast<char>(length >> 8));
    segment.push_back(static_cast<char>(length & 0xFF));
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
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
    const DecodeResult result = decodeJpeg(span(bytes), {}, out);
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(samePixels(qtPicture(bytes), out));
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

// A baseline picture's entropy-coded data: from after the scan header to the end marker.
std::size_t scanDataStart(const std::string& jpeg) {
    const std::size_t sos = jpeg.find("\xFF\xDA");
    const std::size_t length = (static_cast<unsigned char>(jpeg[sos + 2]) << 8) |
                               static_cast<unsigned char>(jpeg[sos + 3]);
    return sos + 2 + length;
}

std::string withBadHuffmanCode() {
    std::string jpeg = qtJpeg(64, 64, 90);
    // All-ones codes are never assigned: sixteen of them cannot be decoded.
    const std::size_t at = scanDataStart(jpeg) + 20;
    std::string ones;
    for (int i = 0; i < 8; ++i)
        ones += std::string("\xFF\x00", 2);
    return jpeg.replace(at, ones.size(), ones);
}

std::string scanCutWithEndMarker() {
    const std::string jpeg = qtJpeg(64, 64, 90);
    const std::size_t start = scanDataStart(jpeg);
    return jpeg.substr(0, start + (jpeg.size() - start) / 2) + "\xFF\xD9";
}

// A progressive picture whose fourth scan stops halfway, the end marker right after it.
std::string progressiveScanCutWithEndMarker() {
    const std::string jpeg = qtProgressive(64, 64);
    std::size_t sos = 0;
    for (int i = 0; i < 4; ++i)
        sos = jpeg.find("\xFF\xDA", sos + 1);
    const std::size_t next = jpeg.find("\xFF\xDA", sos + 1);
    return jpeg.substr(0, sos + (next - sos) / 2) + "\xFF\xD9";
}

std::string restartOutOfPlace() {
    JpegOptions o;
    o.restartRows = 1;
    std::string jpeg = made(64, 64, o);
    const std::size_t rst = jpeg.find("\xFF\xD1");
    jpeg[rst + 1] = static_cast<char>(0xD5);
    return jpeg;
}

struct BadFile {
    const char* name;
    std::function<std::string()> bytes;
    const char* reason;
};
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class Refused : public ::testing::TestWithParam<BadFile> {};

TEST_P(Refused, WithItsReason) {
    const std::string bytes = GetParam().bytes();
    PixelBuffer out;
    ::testing::internal::CaptureStderr();
    const DecodeResult result = decodeJpeg(span(bytes), {}, out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "libjpeg spoke for itself";
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_THAT(result.reason, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, Refused,
    ::testing::Values(
        BadFile{"cut_in_the_scan", [] { return cut(qtJpeg(64, 64, 90), 0.6); },
                "The picture file is incomplete: its JPEG data ends early"},
        BadFile{"cut_in_the_header", [] { return qtJpeg(64, 64, 90).substr(0, 100); },
                "The picture file is incomplete: its JPEG data ends early"},
        BadFile{"end_marker_missing",
                [] {
                    const std::string jpeg = qtJpeg(64, 64, 90);
                    return jpeg.substr(0, jpeg.size() - 2);
                },
                "The picture file is incomplete: its JPEG data ends early"},
        BadFile{"progressive_cut", [] { return cut(qtProgressive(64, 64), 0.7); },
                "The picture file is incomplete: its JPEG data ends early"},
        BadFile{"bad_huffman_code", withBadHuffmanCode,
                "The picture file is damaged: its JPEG data has a bad Huffman code"},
        BadFile{"scan_ends_early_before_the_end_marker", scanCutWithEndMarker,
                "The picture file is damaged: a scan of its JPEG data ends early"},
        BadFile{"progressive_scan_ends_early_before_the_end_marker",
                progressiveScanCutWithEndMarker,
                "The picture file is damaged: a scan of its JPEG data ends early"},
        BadFile{"restart_marker_out_of_place", restartOutOfPlace,
                "The picture file is damaged: its JPEG data has a restart marker out of place"},
        BadFile{"thousands_of_scans",
                [] {
                    JpegOptions o = sampled(1, 1);
                    o.scans = imageproc::testing::thousandsOfScans();
                    return made(16, 16, o);
                },
                "The picture file has too many JPEG scans to decode: more than 500"},
        BadFile{"two_components", [] { return made(16, 16, coloured(JpegColours::TwoComponents)); },
                "colour space that cannot be shown"},
        BadFile{"no_frame", [] { return std::string("\xFF\xD8\xFF\xD9", 4); },
                "The JPEG file holds no picture"},
        BadFile{"only_the_start", [] { return std::string("\xFF\xD8\xFF", 3); },
                "The picture file is incomplete: its JPEG data ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

// Header sizes are judged before any pixel memory is taken.
class JpegSizeCheck : public ::testing::Test {
protected:
    DecodeResult decode(const std::string& bytes, DecodeLimits limits) {
        allocations_ = PixelBuffer::allocationCount();
        return decodeJpeg(span(bytes), limits, out_);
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
    EXPECT_TRUE(samePixels(qtPicture(small), out_));
}

}  // namespace
}  // namespace imageproc::codecs
