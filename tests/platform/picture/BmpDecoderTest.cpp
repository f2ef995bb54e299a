// The BMP reader's pictures: every variant against the Qt-based loader where it read them
// right, and the pixels of those it read wrong or left unset.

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
#include "OldLoader.h"
#include "support/BmpFiles.h"
#include "support/PictureFiles.h"

namespace imageproc::codecs {
namespace {

using namespace bmptest;

// ---- Pictures of every variant, against the Qt-based loader where it read them right.

struct Variant {
    const char* name;
    std::function<BmpFile()> file;
};
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}

class SameAsQt : public ::testing::TestWithParam<Variant> {};

TEST_P(SameAsQt, GivesQtsPixels) {
    const std::string bytes = bytesOf(GetParam().file());
    const std::optional<QImage> qt = qtPicture(bytes);
    ASSERT_TRUE(qt.has_value()) << "Qt does not read this variant";
    const Decoded ours = decode(bytes);
    ASSERT_TRUE(ours.result.decoded()) << ours.result.reason;
    EXPECT_TRUE(testing::samePixels(ours.pixels, *qt));
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SameAsQt,
    ::testing::Values(
        Variant{"bits1_odd_width", [] { return indexed(37, 5, 1, 2); }},
        Variant{"bits4_short_palette", [] { return indexed(13, 4, 4, 11); }},
        Variant{"bits8_palette_of_16", [] { return indexed(9, 3, 8, 16); }},
        Variant{"bits8_top_down",
                [] {
                    BmpFile f = indexed(9, 3, 8, 16);
                    f.height = -3;
                    return f;
                }},
        Variant{"bits24_row_padding", [] { return direct(5, 3, 24, pattern(5, 3, 0x1000000)); }},
        Variant{"bits24_os2_core_header",
                [] {
                    BmpFile f = direct(5, 3, 24, pattern(5, 3, 0x1000000));
                    f.infoBytes = 12;
                    return f;
                }},
        Variant{"bits8_os2_core_header",
                [] {
                    BmpFile f = indexed(6, 2, 8, 16);
                    f.infoBytes = 12;
                    f.coloursUsed = 0;
                    f.palette.resize(256);
                    return f;
                }},
        Variant{"bits32_high_byte_ignored", [] { return direct(4, 64, 32, everyAlphaAndLevel()); }},
        Variant{"bits16_555", [] { return direct(7, 3, 16, pattern(7, 3, 0x10000)); }},
        Variant{"bits16_565_bitfields",
                [] {
                    BmpFile f = direct(7, 3, 16, pattern(7, 3, 0x10000));
                    f.compression = kBitfields;
                    f.masks = {0xF800, 0x07E0, 0x001F};
                    return f;
                }},
        Variant{"bits32_bitfields_of_odd_widths",
                [] {
                    BmpFile f = direct(9, 3, 32, pattern(9, 3, 0xFFFFFFF));
                    f.compression = kBitfields;
                    f.masks = {0x00000070, 0x0000FF00, 0x00050000};  // 3, 8, split 3 bits
                    return f;
                }},
        Variant{"bits16_v4_one_bit_alpha",
                [] {
                    BmpFile f = direct(7, 3, 16, pattern(7, 3, 0x10000));
                    f.infoBytes = 108;
                    f.compression = kBitfields;
                    f.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
                    return f;
                }},
        Variant{"bits32_v5_bitfields_alpha_over_background",
                [] {
                    BmpFile f = direct(256, 256, 32, everyAlphaAndLevel());
                    f.infoBytes = 124;
                    f.compression = kBitfields;
                    f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
                    return f;
                }},
        Variant{"bits32_v4_plain_with_top_byte_alpha",
                [] {
                    BmpFile f = direct(256, 256, 32, everyAlphaAndLevel());
                    f.infoBytes = 108;
                    f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
                    return f;
                }},
        Variant{"bits32_v4_plain_with_another_alpha_mask_is_opaque",
                [] {
                    BmpFile f = direct(4, 64, 32, everyAlphaAndLevel());
                    f.infoBytes = 108;
                    f.masks = {0xFF0000, 0xFF00, 0xFF, 0x000000FF};
                    return f;
                }},
        Variant{"rle8_runs_and_literals",
                [] {
                    BmpFile f = indexed(23, 6, 8, 16);
                    f.compression = kRle8;
                    f.pixels = rleCoveringEveryPixel(23, 6, false);
                    return f;
                }},
        Variant{"rle4_runs_and_literals", [] {
                    BmpFile f = indexed(23, 6, 4, 16);
                    f.compression = kRle4;
                    f.pixels = rleCoveringEveryPixel(23, 6, true);
                    return f;
                }}));

// ---- Variants with pixels of their own: Qt read these wrong, or left them unset.

struct Expected {
    const char* name;
    std::function<BmpFile()> file;
    int width;
    std::vector<std::uint32_t> pixels;  // top row first
};
void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.name;
}

class DefinedPixels : public ::testing::TestWithParam<Expected> {};

TEST_P(DefinedPixels, AreThoseExpected) {
    const Decoded ours = decode(bytesOf(GetParam().file()));
    ASSERT_TRUE(ours.result.decoded()) << ours.result.reason;
    EXPECT_TRUE(pixelsAre(ours.pixels, GetParam().width, GetParam().pixels));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinedPixels,
    ::testing::Values(
        Expected{"bits8_index_past_the_palette_is_black",
                 [] {
                     return twoColours(8, {0, 1, 2, 255});
                 },
                 4,
                 {kRed, kGreen, kBlack, kBlack}},
        Expected{"bits4_index_past_the_palette_is_black",
                 [] {
                     return twoColours(4, {1, 0, 2, 15});
                 },
                 4,
                 {kGreen, kRed, kBlack, kBlack}},
        Expected{"bits1_index_past_a_one_colour_palette_is_black",
                 [] {
                     BmpFile f = twoColours(1, {0, 1, 0});
                     f.coloursUsed = 1;
                     f.palette.resize(1);
                     return f;
                 },
                 3,
                 {kRed, kBlack, kRed}},
        Expected{"bits8_palette_ends_where_the_pixels_begin",
                 [] {
                     BmpFile f = twoColours(8, {1, 0, 7});
                     f.coloursUsed = 0;  // 256 announced, 2 there
                     return f;
                 },
                 3,
                 {kGreen, kRed, kBlack}},
        Expected{"rle8_delta_end_of_line_and_early_end_keep_the_first_colour",
                 [] {
                     // Bottom row: 1 of colour 1, skip 1 right and 1 up; there 1 of colour 2;
                     // end of line; top row: 2 of colour 1; end.
                     return rle8(3, 3, std::string{1, 1, 0, 2, 1, 1, 1, 2, 0, 0, 2, 1, 0, 1});
                 },
                 3,
                 {kRed, kRed, kBlue, kBlue, kBlue, kGreen, kRed, kBlue, kBlue}},
        Expected{"rle8_runs_into_the_row_padding_as_imagemagick_writes_them",
                 [] {
                     // A row 3 wide compressed as its padded 4: the padding pixel is dropped.
                     return rle8(3, 1, std::string{3, 2, 1, 1, 0, 1});
                 },
                 3,
                 {kGreen, kGreen, kGreen}},
        Expected{"rle8_end_of_line_after_the_last_row",
                 [] {
                     return rle8(2, 1, std::string{2, 2, 0, 0});
                 },
                 2,
                 {kGreen, kGreen}},
        Expected{"bits8_os2_v2_header_of_16_bytes",
                 [] {
                     BmpFile f = twoColours(8, {1, 0});
                     f.infoBytes = 16;  // no colour count: 256 announced, 2 there
                     return f;
                 },
                 2,
                 {kGreen, kRed}},
        Expected{"bits16_v2_header_with_masks_inside",
                 [] {
                     BmpFile f = direct(2, 1, 16, {0xF800, 0x07FF});
                     f.infoBytes = 52;
                     f.compression = kBitfields;
                     f.masks = {0xF800, 0x07E0, 0x001F};
                     return f;
                 },
                 2,
                 {0xFFF80000u, 0xFF00FCF8u}},
        Expected{"bits32_ten_bit_fields_keep_their_top_eight_bits",
                 [] {
                     BmpFile f = direct(2, 1, 32, {0x3FF00000u, 0x000C0300u});
                     f.compression = kBitfields;
                     f.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
                     return f;
                 },
                 2,
                 {0xFFFF0000u, 0xFF00C0C0u}}));

// A buffer reused from a larger picture: every pixel of the next one is its own.
TEST(BmpBuffer, RunLengthPictureAfterALargerOneLeavesNothingStale) {
    Decoded d = decode(bytesOf(direct(8, 8, 24, std::vector<std::uint32_t>(64, 0x123456))));
    ASSERT_TRUE(d.result.decoded());
    const std::string next = bytesOf(rle8(3, 2, {0, 1}));
    d.result =
        decodeBmp({reinterpret_cast<const std::uint8_t*>(next.data()), next.size()}, {}, d.pixels);
    ASSERT_TRUE(d.result.decoded()) << d.result.reason;
    EXPECT_TRUE(pixelsAre(d.pixels, 3, std::vector<std::uint32_t>(6, kBlue)));
}

}  // namespace
}  // namespace imageproc::codecs
