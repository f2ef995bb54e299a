// JPEG files the decoder refuses: cut off, damaged, or asking more than it gives. A damaged
// scan is refused wherever the damage lies in it: the library decodes most of a scan on a fast
// path that does not report a bad Huffman code, and only its last few kilobytes on the path
// that does. A flipped bit that puts the codes out of step is refused wherever the library sees
// it: a bad code, a marker reached too soon, or coded data left over after the last block.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>
#include <string>

#include "JpegFiles.h"
#include "LibjpegWarnings.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::codecs {
namespace {

using namespace imageproc::testing;  // the JPEG files the tests make
using ::testing::HasSubstr;
using ::testing::IsEmpty;

DecodeResult decodeQuietly(const std::string& bytes, PixelBuffer& out) {
    ::testing::internal::CaptureStderr();
    const DecodeResult result = decodeJpeg(bytesOf(bytes), {}, out);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "libjpeg spoke for itself";
    return result;
}

std::string scanCutWithEndMarker() {
    const std::string jpeg = qtJpeg(64, 64, 90);
    const ScanData scan = scanData(jpeg, 0);
    return jpeg.substr(0, (scan.begin + scan.end) / 2) + "\xFF\xD9";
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
    std::string jpeg = madeJpeg(64, 64, o);
    const std::size_t rst = jpeg.find("\xFF\xD1");
    jpeg[rst + 1] = static_cast<char>(0xD5);
    return jpeg;
}

JpegOptions restartEveryRow() {
    JpegOptions o;
    o.restartRows = 1;
    return o;
}

// Coded data where the scan's last block has been decoded, before its end marker or before a
// restart marker: what a flipped bit leaves when the codes after it, out of step, fill the
// picture's blocks before the data runs out.
std::string bytesAfterTheScan(const std::string& jpeg) {
    return firstFlipWarned(jpeg, 0, "extraneous bytes before marker 0xd9");
}
std::string bytesBeforeARestart() {
    return firstFlipWarned(madeJpeg(64, 48, restartEveryRow()), 0,
                           "extraneous bytes before marker 0xd");
}

// Longer than the bytes the library reads ahead of the codes it decodes.
std::string junkAfterTheScan() {
    const std::string jpeg = qtJpeg(40, 24, 90);
    return jpeg.substr(0, jpeg.size() - 2) + "sixteen stray by" + "\xFF\xD9";
}

constexpr const char* kAfterTheScan =
    "The picture file is damaged: its JPEG compressed data goes on after a scan's last block";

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
    const DecodeResult result = decodeQuietly(bytes, out);
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_THAT(result.reason, HasSubstr(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, Refused,
    ::testing::Values(
        BadFile{"cut_in_the_scan", [] { return cut(qtJpeg(64, 64, 90), 0.6); },
                "The picture file is cut off: its JPEG data ends early"},
        BadFile{"cut_in_the_header", [] { return qtJpeg(64, 64, 90).substr(0, 100); },
                "The picture file is cut off: its JPEG data ends early"},
        BadFile{"end_marker_missing",
                [] {
                    const std::string jpeg = qtJpeg(64, 64, 90);
                    return jpeg.substr(0, jpeg.size() - 2);
                },
                "The picture file is cut off: its JPEG data ends early"},
        BadFile{"progressive_cut", [] { return cut(qtProgressive(64, 64), 0.7); },
                "The picture file is cut off: its JPEG data ends early"},
        BadFile{"bad_huffman_code_in_a_small_file",
                [] { return withOnesInScan(qtJpeg(64, 64, 90), 0, 0.1); },
                "The picture file is damaged: its JPEG compressed data has a bad Huffman code"},
        BadFile{"scan_ends_early_before_the_end_marker", scanCutWithEndMarker,
                "The picture file is damaged: its JPEG compressed data ends before the picture is "
                "whole"},
        BadFile{"progressive_scan_ends_early_before_the_end_marker",
                progressiveScanCutWithEndMarker,
                "The picture file is damaged: its JPEG compressed data ends before the picture is "
                "whole"},
        BadFile{"restart_marker_out_of_place", restartOutOfPlace,
                "The picture file is damaged: its JPEG compressed data has a restart marker out of "
                "place"},
        BadFile{"bytes_after_the_scan_after_a_flipped_bit",
                [] { return bytesAfterTheScan(qtJpeg(64, 48, 90)); }, kAfterTheScan},
        BadFile{"bytes_after_the_scan_of_a_turned_picture",
                [] { return withExifOrientation(bytesAfterTheScan(qtJpeg(64, 48, 90)), 3); },
                kAfterTheScan},
        BadFile{"junk_after_the_scan", junkAfterTheScan, kAfterTheScan},
        BadFile{"bytes_before_a_restart_marker_after_a_flipped_bit", bytesBeforeARestart,
                "The picture file is damaged: its JPEG compressed data goes on after a restart "
                "interval's last block"},
        BadFile{"thousands_of_scans",
                [] {
                    JpegOptions o;
                    o.lumaH = o.lumaV = 1;
                    o.scans = imageproc::testing::thousandsOfScans();
                    return madeJpeg(16, 16, o);
                },
                "The picture file has too many JPEG scans to decode: more than 500"},
        BadFile{"two_components",
                [] {
                    JpegOptions o;
                    o.colours = JpegColours::TwoComponents;
                    o.lumaH = o.lumaV = 1;
                    return madeJpeg(16, 16, o);
                },
                "The picture file uses JPEG with 2 colour components, which this program does not "
                "read"},
        BadFile{"no_frame", [] { return std::string("\xFF\xD8\xFF\xD9", 4); },
                "The file holds no picture: its JPEG data has no frame"},
        BadFile{"only_the_start", [] { return std::string("\xFF\xD8\xFF", 3); },
                "The picture file is cut off: its JPEG data ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of one-bits over a scan's data, early, in the middle and late, in pictures large enough
// that most of the scan is decoded on the library's fast path.
struct DamagedScan {
    const char* name;
    std::function<std::string()> picture;
    int scan;
    double fraction;
};
void PrintTo(const DamagedScan& c, std::ostream* os) {
    *os << c.name;
}

class DamagedScans : public ::testing::TestWithParam<DamagedScan> {};

TEST_P(DamagedScans, AreRefusedWhereverTheDamageLies) {
    const std::string good = GetParam().picture();
    PixelBuffer out;
    ASSERT_TRUE(decodeQuietly(good, out).decoded());
    const DecodeResult result =
        decodeQuietly(withOnesInScan(good, GetParam().scan, GetParam().fraction), out);
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_THAT(result.reason, HasSubstr("bad Huffman code"));
}

struct GoodPicture {
    const char* name;
    std::function<std::string()> bytes;
};
void PrintTo(const GoodPicture& c, std::ostream* os) {
    *os << c.name;
}

std::string baseline(int lumaH, int lumaV) {
    JpegOptions o;
    o.lumaH = lumaH;
    o.lumaV = lumaV;
    return madeJpeg(640, 480, o);
}

std::string grey() {
    JpegOptions o;
    o.colours = JpegColours::Grayscale;
    o.lumaH = o.lumaV = 1;
    return madeJpeg(640, 480, o);
}

std::string progressive() {
    JpegOptions o;
    o.progressive = true;
    return madeJpeg(640, 480, o);
}

// libjpeg's progressive script for YCbCr: 0 the first DC scan, 4 the luma's AC from the sixth
// coefficient on, 9 the luma's last refinement, the largest scan.
INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, DamagedScans,
    ::testing::Values(
        DamagedScan{"baseline_420_early", [] { return baseline(2, 2); }, 0, 0.05},
        DamagedScan{"baseline_420_middle", [] { return baseline(2, 2); }, 0, 0.5},
        DamagedScan{"baseline_420_late", [] { return baseline(2, 2); }, 0, 0.95},
        DamagedScan{"baseline_420_last", [] { return baseline(2, 2); }, 0, 0.999},
        DamagedScan{"baseline_444_early", [] { return baseline(1, 1); }, 0, 0.05},
        DamagedScan{"baseline_444_late", [] { return baseline(1, 1); }, 0, 0.95},
        DamagedScan{"qt_baseline_middle", [] { return qtJpeg(640, 480, 95); }, 0, 0.5},
        DamagedScan{"grey_early", grey, 0, 0.05}, DamagedScan{"grey_late", grey, 0, 0.95},
        DamagedScan{"progressive_dc_early", progressive, 0, 0.05},
        DamagedScan{"progressive_ac_early", progressive, 4, 0.05},
        DamagedScan{"progressive_ac_late", progressive, 4, 0.95},
        DamagedScan{"progressive_refinement_early", progressive, 9, 0.05},
        DamagedScan{"progressive_refinement_late", progressive, 9, 0.95},
        DamagedScan{"qt_progressive_middle", [] { return qtProgressive(640, 480); }, 1, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// Sixteen places from 5 % to 99 % of the scan of one photograph-sized picture.
TEST(DamagedScan, IsRefusedAtEveryPlace) {
    const std::string good = qtJpeg(800, 600, 90);
    PixelBuffer out;
    for (int i = 0; i < 16; ++i) {
        const double fraction = 0.05 + 0.94 * i / 15;
        SCOPED_TRACE(fraction);
        const DecodeResult result = decodeQuietly(withOnesInScan(good, 0, fraction), out);
        EXPECT_THAT(result.reason, HasSubstr("bad Huffman code"));
    }
}

// One bit flipped at every 64th of the scan, a bit of its own at each place. Most flips change
// a coefficient and leave the codes in step: the file is another picture the format allows, and
// the library itself finds nothing wrong with it. Every flip the library does see is refused.
class FlippedBits : public ::testing::TestWithParam<GoodPicture> {};

TEST_P(FlippedBits, AreRefusedOrChangeNoPixelOrLeaveNoTraceTheLibrarySees) {
    const std::string good = GetParam().bytes();
    PixelBuffer undamaged, out;
    ASSERT_TRUE(decodeQuietly(good, undamaged).decoded());
    const ScanData scan = scanData(good, 0);
    bool someRefused = false;
    for (int i = 0; i < 64; ++i) {
        const std::size_t at = scan.begin + (scan.end - scan.begin) * i / 64;
        const std::string damaged = flipped(good, at, i % 8);
        SCOPED_TRACE("bit " + std::to_string(i % 8) + " of byte " + std::to_string(at));
        const DecodeResult result = decodeQuietly(damaged, out);
        if (!result.decoded()) {
            someRefused = true;
            continue;
        }
        const auto all = [](const PixelBuffer& p) {
            return std::span(p.bits(), static_cast<std::size_t>(p.height() * p.stride()));
        };
        if (out.width() == undamaged.width() && std::ranges::equal(all(out), all(undamaged)))
            continue;
        EXPECT_THAT(libjpegWarnings(damaged), IsEmpty()) << "accepted, with other pixels";
    }
    EXPECT_TRUE(someRefused) << "no flip put the codes out of step";
}

INSTANTIATE_TEST_SUITE_P(
    JpegDecoder, FlippedBits,
    ::testing::Values(GoodPicture{"baseline_420", [] { return baseline(2, 2); }},
                      GoodPicture{"baseline_444", [] { return baseline(1, 1); }},
                      GoodPicture{"grey", grey},
                      GoodPicture{"restart_every_row",
                                  [] { return madeJpeg(640, 480, restartEveryRow()); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::codecs
