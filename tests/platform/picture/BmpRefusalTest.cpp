// The BMP reader's refusals, each with the block it names, and the sizes from the header.

#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BmpChecks.h"
#include "support/BmpFiles.h"
#include "support/PictureFiles.h"

namespace imageproc::codecs {
namespace {

using namespace bmptest;

struct Refused {
    const char* name;
    std::function<std::string()> bytes;
    std::string reason;
};
void PrintTo(const Refused& r, std::ostream* os) {
    *os << r.name;
}

class Refusal : public ::testing::TestWithParam<Refused> {};

TEST_P(Refusal, GivesTheReasonNamingTheBlockAtFault) {
    const Decoded ours = decode(GetParam().bytes());
    EXPECT_FALSE(ours.result.decoded());
    EXPECT_EQ(ours.result.status, DecodeStatus::Failed);
    EXPECT_EQ(ours.result.reason, GetParam().reason);
}

std::string file(BmpFile f) {
    return bytesOf(f);
}

BmpFile withHeader(const std::function<void(BmpFile&)>& change) {
    BmpFile f = direct(4, 2, 24, pattern(4, 2, 0x1000000));
    change(f);
    return f;
}

std::string damaged(const std::string& what) {
    return "The picture file is damaged: its BMP " + what;
}

const std::string kRunPastRow = damaged("compressed data has an RLE run past the end of a row");

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        Refused{"rle8_run_past_the_row",
                [] {
                    return file(rle8(3, 2, {5, 1, 0, 1}));  // 3 is padded to 4, not 5
                },
                kRunPastRow},
        Refused{"rle4_run_past_the_row",
                [] {
                    // Past the row's padding too: 3 pixels are padded to 8 in four bits.
                    BmpFile f = indexed(3, 1, 4, 4);
                    f.compression = kRle4;
                    f.pixels = std::string{9, 0x12, 0, 1};
                    return file(f);
                },
                kRunPastRow},
        Refused{"rle8_literal_past_the_row",
                [] {
                    return file(rle8(4, 1, {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}));
                },
                kRunPastRow},
        Refused{"rle8_run_after_the_last_row",
                [] {
                    return file(rle8(2, 1, {2, 1, 0, 0, 1, 1}));
                },
                damaged("compressed data has an RLE run past the end of the picture")},
        Refused{"rle8_delta_past_the_row",
                [] {
                    return file(rle8(4, 2, {2, 1, 0, 2, 3, 0}));
                },
                damaged("compressed data has an RLE delta past the end of a row")},
        Refused{"rle8_delta_past_the_picture",
                [] {
                    return file(rle8(4, 2, {0, 2, 0, 3, 0, 1}));
                },
                damaged("compressed data has an RLE delta past the end of the picture")},
        Refused{"rle8_data_without_its_end",
                [] {
                    return file(rle8(4, 2, {4, 1, 0, 0, 4}));
                },
                kEndsEarly},
        Refused{"rle8_literal_cut_off",
                [] {
                    return file(rle8(4, 2, {0, 4, 1, 2}));
                },
                kEndsEarly},
        Refused{"pixel_offset_past_the_end",
                [] { return file(withHeader([](BmpFile& f) { f.pixelOffset = 5000; })); },
                damaged("pixel data would begin past the end of the file")},
        Refused{"rows_cut_off",
                [] {
                    const std::string whole = file(direct(4, 4, 24, pattern(4, 4, 0x1000000)));
                    return whole.substr(0, whole.size() - 1);
                },
                kEndsEarly},
        Refused{"palette_cut_off",
                [] { return bytesOf(indexed(4, 4, 8, 16)).substr(0, 14 + 40 + 30); }, kEndsEarly},
        Refused{"info_header_cut_off", [] { return file(indexed(4, 4, 8, 16)).substr(0, 30); },
                kEndsEarly},
        Refused{"file_header_only", [] { return std::string("BM\0\0\0\0", 6); }, kEndsEarly},
        Refused{"masks_cut_off",
                [] {
                    BmpFile f = direct(1, 1, 16, {0});
                    f.compression = kBitfields;
                    f.masks = {0xF800, 0x07E0, 0x001F};
                    return file(f).substr(0, 14 + 40 + 6);
                },
                kEndsEarly},
        Refused{"not_a_bmp", [] { return std::string("GIF89a and more"); },
                "The file is not a BMP picture"},
        Refused{"header_of_an_unknown_size",
                [] { return file(withHeader([](BmpFile& f) { f.infoBytes = 66; })); },
                damaged("header has an unknown size of 66 bytes")},
        Refused{"bits_per_pixel_7", [] { return file(withHeader([](BmpFile& f) { f.bits = 7; })); },
                damaged("header gives 7 bits per pixel")},
        Refused{"two_planes", [] { return file(withHeader([](BmpFile& f) { f.planes = 2; })); },
                damaged("header gives 2 colour planes")},
        Refused{"rle8_with_24_bits",
                [] { return file(withHeader([](BmpFile& f) { f.compression = kRle8; })); },
                damaged("header gives RLE8 compression for 24 bits per pixel")},
        Refused{"rle4_with_8_bits",
                [] {
                    BmpFile f = indexed(4, 1, 8, 2);
                    f.compression = kRle4;
                    return file(f);
                },
                damaged("header gives RLE4 compression for 8 bits per pixel")},
        Refused{"bitfields_with_24_bits",
                [] { return file(withHeader([](BmpFile& f) { f.compression = kBitfields; })); },
                damaged("header gives bit-field compression for 24 bits per pixel")},
        Refused{"unknown_compression",
                [] { return file(withHeader([](BmpFile& f) { f.compression = 9; })); },
                damaged("header gives an unknown compression (9)")},
        Refused{
            "jpeg_inside", [] { return file(withHeader([](BmpFile& f) { f.compression = 4; })); },
            "The picture file uses BMP with JPEG compression, which this program does not read"},
        Refused{"os2_huffman",
                [] {
                    BmpFile f = twoColours(1, {0, 1});
                    f.infoBytes = 64;
                    f.compression = 3;
                    return file(f);
                },
                "The picture file uses BMP with OS/2 Huffman compression, which this program does "
                "not read"},
        Refused{"width_0", [] { return file(withHeader([](BmpFile& f) { f.width = 0; })); },
                damaged("header gives a width of 0")},
        Refused{"width_negative", [] { return file(withHeader([](BmpFile& f) { f.width = -4; })); },
                damaged("header gives a width of -4")},
        Refused{"height_0", [] { return file(withHeader([](BmpFile& f) { f.height = 0; })); },
                damaged("header gives a height of 0")},
        Refused{"rle_top_down",
                [] {
                    BmpFile f = rle8(2, -1, {2, 1, 0, 1});
                    return file(f);
                },
                damaged("header gives top-down rows for run-length data")},
        Refused{"palette_of_300_colours",
                [] {
                    BmpFile f = indexed(4, 1, 8, 2);
                    f.coloursUsed = 300;
                    return file(f);
                },
                damaged("palette claims 300 colours, more than 256")},
        Refused{"mask_of_all_32_bits",
                [] {
                    BmpFile f = direct(1, 1, 32, {0});
                    f.compression = kBitfields;
                    f.masks = {0xFFFFFFFF, 0, 0};
                    return file(f);
                },
                damaged("colour masks take all 32 bits for one colour")}));

// ---- Sizes from the header.

TEST(BmpSize, LargestHeaderIsRefusedWithoutOverflowOrMemory) {
    const std::uint64_t allocations = PixelBuffer::allocationCount();
    for (const auto& [width, height] :
         {std::pair{INT_MAX, INT_MAX}, std::pair{INT_MAX, INT_MIN}, std::pair{3000000, 2000000}}) {
        const Decoded d = decode(testing::bitmapClaiming(width, height));
        EXPECT_EQ(d.result.status, DecodeStatus::Failed);
        const long long rows = height < 0 ? -static_cast<long long>(height) : height;
        EXPECT_EQ(d.result.reason, "The picture is too large to load: " + std::to_string(width) +
                                       " x " + std::to_string(rows) +
                                       " pixels need more than 256 MB");
    }
    EXPECT_EQ(PixelBuffer::allocationCount(), allocations);
}

TEST(BmpSize, RunLengthBombIsRefusedBeforeItsMemoryIsTaken) {
    const std::uint64_t allocations = PixelBuffer::allocationCount();
    const Decoded d = decode(bytesOf(rle8(20000, 20000, {0, 1})));
    EXPECT_EQ(d.result.reason,
              "The picture is too large to load: 20000 x 20000 pixels need more than 256 MB");
    EXPECT_EQ(PixelBuffer::allocationCount(), allocations);
}

TEST(BmpSize, WiderThanTheBatchTakesIsOversizedFromItsHeader) {
    DecodeLimits limits;
    limits.maxSide = 800;
    const Decoded d = decode(bytesOf(rle8(801, 10, {0, 1})), limits);
    EXPECT_EQ(d.result.status, DecodeStatus::Oversized);
    EXPECT_EQ(d.result.width, 801);
    EXPECT_EQ(d.result.height, 10);
    EXPECT_TRUE(d.pixels.empty());
}

}  // namespace
}  // namespace imageproc::codecs
