// Composing a colour from three channel values: each channel limited to 0..255 on its own,
// with distinct channels so that a channel that borrowed from or spilled into its neighbour, or
// landed in the wrong byte, shows. The expected values are typed out, not computed.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "filters/Colour.h"

namespace imageproc {
namespace {

struct ColourCase {
    std::int16_t red, green, blue;
    gdi::COLORREF colour;  // 0x00BBGGRR, as GetPixel gives it
    std::uint32_t pixel;   // 0xFFRRGGBB, as a scan line holds it
};
void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.red << ", " << c.green << ", " << c.blue;
}

constexpr std::array kColours{
    ColourCase{1, 2, 3, 0x030201, 0xFF010203u},
    ColourCase{0, 255, 256, 0xFFFF00, 0xFF00FFFFu},
    ColourCase{256, 0, 255, 0xFF00FF, 0xFFFF00FFu},
    ColourCase{-1, 128, 383, 0xFF8000, 0xFF0080FFu},
    ColourCase{32767, -32768, 7, 0x0700FF, 0xFFFF0007u},
    ColourCase{-32768, 32767, -1, 0x00FF00, 0xFF00FF00u},
    ColourCase{255, 254, 253, 0xFDFEFF, 0xFFFFFEFDu},
    ColourCase{383, -1, 0, 0x0000FF, 0xFFFF0000u},
    ColourCase{0, 0, 0, 0x000000, 0xFF000000u},
    ColourCase{128, 64, 32, 0x204080, 0xFF804020u},
};

class Composition : public ::testing::TestWithParam<ColourCase> {};

INSTANTIATE_TEST_SUITE_P(Channels, Composition, ::testing::ValuesIn(kColours));

TEST_P(Composition, LimitsEachChannelOnItsOwn) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(composeColour({{c.red, c.green, c.blue}}), c.colour);
}

// The row form, over every case in every position of a row long enough for the vector path's
// whole steps and its plain tail.
TEST(Composition, RowFormGivesTheSamePixelsInEveryPosition) {
    for (std::size_t shift = 0; shift < kColours.size(); ++shift) {
        const std::size_t pixels = 37;
        std::vector<std::int16_t> channels;
        std::vector<std::uint32_t> expected;
        for (std::size_t k = 0; k < pixels; ++k) {
            const ColourCase& c = kColours[(k + shift) % kColours.size()];
            channels.insert(channels.end(), {c.red, c.green, c.blue});
            expected.push_back(c.pixel);
        }
        std::vector<std::uint32_t> line(pixels, 0u);
        composeRow(channels, line);
        EXPECT_EQ(line, expected) << "shifted by " << shift;
    }
}

TEST(Composition, LimitChannelKeepsZeroTo255) {
    EXPECT_EQ(limitChannel(0), 0);
    EXPECT_EQ(limitChannel(255), 255);
    EXPECT_EQ(limitChannel(256), 255);
    EXPECT_EQ(limitChannel(-1), 0);
    EXPECT_EQ(limitChannel(32767), 255);
    EXPECT_EQ(limitChannel(-32768), 0);
    EXPECT_EQ(limitChannel(77), 77);
}

}  // namespace
}  // namespace imageproc
