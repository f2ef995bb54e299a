// The pixel rules of Smooth, Sharpen, Emboss, Solarize and Diffuse, one pixel at a time, each
// case checked through the rule itself and through its row form.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "filters/Colour.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"
#include "platform/Random.h"
#include "platform/gdi.h"
#include "state/ImgMod.h"

namespace imageproc {
namespace {

// A zero-filled store holding a 3 x 3 image, every channel of every pixel `fill`.
std::unique_ptr<ImgMod> store3x3(std::int16_t fill) {
    auto img = std::make_unique<ImgMod>();
    img->ImageWidth = 3;
    img->ImageHeight = 3;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
            img->PixelStore[y][x] = {{fill, fill, fill}};
    }
    return img;
}

void setGrey(ImgMod& img, int y, int x, std::int16_t v) {
    img.PixelStore[y][x] = {{v, v, v}};
}

// The colour the row form writes for the single pixel (x, y).
template <class Rule>
gdi::COLORREF rowColour(const Rule& rule, int y, int x) {
    std::array<std::uint32_t, kStoreSize> line{};
    rule.row(y, x, x, line);
    return gdi::fromRgb32(line[x]);
}

// The rule's red channel at (1, 1), after checking that all three channels agree and that the
// row form writes the colour the channels compose to.
template <class Rule>
std::int16_t channelAt11(const Rule& rule) {
    const Rgb16 out = rule(1, 1);
    EXPECT_EQ(out.c[0], out.c[1]);
    EXPECT_EQ(out.c[0], out.c[2]);
    EXPECT_EQ(rowColour(rule, 1, 1), composeColour(out)) << "row form";
    return out.c[0];
}

struct SmoothCase {
    int sum;
    int expected;
};
void PrintTo(const SmoothCase& c, std::ostream* os) {
    *os << "sum " << c.sum << " -> " << c.expected;
}

class SmoothRounding : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothRounding, TakesTheNearestNinth) {
    auto img = store3x3(0);
    // Spread the sum over the block: sum / 9 each, one more in the first sum % 9 pixels.
    for (int i = 0; i < 9; ++i) {
        setGrey(*img, i / 3, i % 3,
                static_cast<std::int16_t>(GetParam().sum / 9 + (i < GetParam().sum % 9)));
    }
    EXPECT_EQ(channelAt11(SmoothRule{*img}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sums, SmoothRounding,
                         testing::Values(SmoothCase{4, 0}, SmoothCase{5, 1}, SmoothCase{13, 1},
                                         SmoothCase{14, 2}, SmoothCase{9 * 255, 255},
                                         SmoothCase{0, 0}, SmoothCase{9 * 255 - 5, 254}));

struct PairCase {
    const char* name;
    std::int16_t self;
    std::int16_t neighbour;
    std::int16_t channel;  // the rule's channel value
    std::int16_t shown;    // that channel in the composed colour
};
void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name << ": " << c.self << " next to " << c.neighbour;
}

class SharpenValues : public testing::TestWithParam<PairCase> {};

// The neighbour is the upper-left one; every other pixel holds 77 and must not matter.
TEST_P(SharpenValues, PushesAwayFromTheUpperLeftNeighbour) {
    auto img = store3x3(77);
    setGrey(*img, 1, 1, GetParam().self);
    setGrey(*img, 0, 0, GetParam().neighbour);
    const std::int16_t channel = channelAt11(SharpenRule{*img});
    EXPECT_EQ(channel, GetParam().channel);
    EXPECT_EQ(composeColour(SharpenRule{*img}(1, 1)) & 0xFF, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, SharpenValues,
                         testing::Values(PairCase{"tie 2.5 goes to 2", 2, 1, 2, 2},
                                         PairCase{"tie 3.5 goes to 4", 3, 2, 4, 4},
                                         PairCase{"tie 1.5 goes to 2", 1, 0, 2, 2},
                                         PairCase{"382 limited to 255", 255, 0, 255, 255},
                                         PairCase{"-128 limited to 0", 0, 255, 0, 0},
                                         PairCase{"no tie", 100, 50, 125, 125},
                                         PairCase{"equal", 200, 200, 200, 200}));

class EmbossValues : public testing::TestWithParam<PairCase> {};

// The neighbour is the lower-right one; every other pixel holds 77 and must not matter.
TEST_P(EmbossValues, TakesTheDifferenceFromTheLowerRightNeighbourAbout128) {
    auto img = store3x3(77);
    setGrey(*img, 1, 1, GetParam().self);
    setGrey(*img, 2, 2, GetParam().neighbour);
    EXPECT_EQ(channelAt11(EmbossRule{*img}), GetParam().channel);
    EXPECT_EQ(composeColour(EmbossRule{*img}(1, 1)) & 0xFF, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EmbossValues,
    testing::Values(PairCase{"127 above gives 255", 127, 0, 255, 255},
                    PairCase{"200 above gives 328, shown as 255", 200, 0, 328, 255},
                    PairCase{"128 below gives 0", 0, 128, 0, 0},
                    PairCase{"200 below gives 72", 0, 200, 72, 72},
                    PairCase{"255 below gives 127", 0, 255, 127, 127},
                    PairCase{"255 above gives 383, shown as 255", 255, 0, 383, 255},
                    PairCase{"equal gives 128", 90, 90, 128, 128}));

struct SolarizeCase {
    std::int16_t v;
    std::int16_t expected;
};
void PrintTo(const SolarizeCase& c, std::ostream* os) {
    *os << c.v << " -> " << c.expected;
}

class SolarizeValues : public testing::TestWithParam<SolarizeCase> {};

TEST_P(SolarizeValues, InvertsTheDarkHalf) {
    auto img = store3x3(0);
    setGrey(*img, 1, 1, GetParam().v);
    EXPECT_EQ(channelAt11(SolarizeRule{*img}), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SolarizeValues,
                         testing::Values(SolarizeCase{0, 255}, SolarizeCase{127, 128},
                                         SolarizeCase{128, 128}, SolarizeCase{200, 200},
                                         SolarizeCase{255, 255}, SolarizeCase{1, 254}));

// Which neighbours each rule reads: changing one neighbour of (2, 2) in a varied 5 x 5 store
// changes Smooth always, Sharpen only for the upper-left one, Emboss only for the lower-right
// one, and Solarize never.
struct Neighbour {
    int dy;
    int dx;
};
void PrintTo(const Neighbour& n, std::ostream* os) {
    *os << "neighbour (" << n.dx << ", " << n.dy << ")";
}

class NeighboursRead : public testing::TestWithParam<Neighbour> {};

TEST_P(NeighboursRead, OnlyTheRulesOwnNeighboursMatter) {
    auto img = std::make_unique<ImgMod>();
    img->ImageWidth = img->ImageHeight = 5;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const auto v = static_cast<std::int16_t>(40 + 23 * y + 7 * x);
            img->PixelStore[y][x] = {
                {v, static_cast<std::int16_t>(v + 3), static_cast<std::int16_t>(v / 2)}};
        }
    }
    const Rgb16 smooth = SmoothRule{*img}(2, 2), sharpen = SharpenRule{*img}(2, 2);
    const Rgb16 emboss = EmbossRule{*img}(2, 2), solarize = SolarizeRule{*img}(2, 2);
    Rgb16& changed = img->PixelStore[2 + GetParam().dy][2 + GetParam().dx];
    for (std::int16_t& c : changed.c)
        c = static_cast<std::int16_t>(c + 37);

    const bool upperLeft = GetParam().dy == -1 && GetParam().dx == -1;
    const bool lowerRight = GetParam().dy == 1 && GetParam().dx == 1;
    EXPECT_NE(SmoothRule{*img}(2, 2), smooth);
    EXPECT_EQ(SharpenRule{*img}(2, 2) != sharpen, upperLeft);
    EXPECT_EQ(EmbossRule{*img}(2, 2) != emboss, lowerRight);
    EXPECT_EQ(SolarizeRule{*img}(2, 2), solarize);
}

INSTANTIATE_TEST_SUITE_P(AllEight, NeighboursRead,
                         testing::Values(Neighbour{-1, -1}, Neighbour{-1, 0}, Neighbour{-1, 1},
                                         Neighbour{0, -1}, Neighbour{0, 1}, Neighbour{1, -1},
                                         Neighbour{1, 0}, Neighbour{1, 1}));

struct OffsetCase {
    float r;
    int expected;
};
void PrintTo(const OffsetCase& c, std::ostream* os) {
    os->precision(9);
    *os << "r = " << c.r << " -> " << c.expected;
}

class DiffuseOffsets : public testing::TestWithParam<OffsetCase> {};

// Through the rule's offset, and through the row form's distances for eight pixels whose
// draws are all r (the width of a vector step).
TEST_P(DiffuseOffsets, RoundHalfwayValuesToEven) {
    EXPECT_EQ(diffuseOffset(GetParam().r), GetParam().expected);
    std::array<float, 16> draws;
    draws.fill(GetParam().r);
    std::array<std::int32_t, 8> distance{};
    diffuseDistances(draws.data(), 8, distance.data());
    const int record = GetParam().expected * kStoreSize + GetParam().expected;
    for (std::int32_t d : distance)
        EXPECT_EQ(d, record * static_cast<int>(sizeof(Rgb16)));
}

constexpr float kUlp = 1.0f / 16777216.0f;  // the step between two draws

INSTANTIATE_TEST_SUITE_P(Boundaries, DiffuseOffsets,
                         testing::Values(OffsetCase{0.0f, -2}, OffsetCase{0.125f, -2},
                                         OffsetCase{0.125f + kUlp, -1},
                                         OffsetCase{0.375f - kUlp, -1}, OffsetCase{0.375f, 0},
                                         OffsetCase{0.5f, 0}, OffsetCase{0.625f, 0},
                                         OffsetCase{0.625f + kUlp, 1}, OffsetCase{0.875f - kUlp, 1},
                                         OffsetCase{0.875f, 2}, OffsetCase{1.0f - kUlp, 2}));

// Diffuse takes the whole record of the one picked pixel, and its draws in order: the row
// offset from the first, the column offset from the second.
TEST(DiffuseRule, CopiesThePixelTheTwoDrawsPick) {
    auto img = std::make_unique<ImgMod>();
    img->ImageWidth = img->ImageHeight = 5;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            img->PixelStore[y][x] = {{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                      static_cast<std::int16_t>(10 * y + x)}};
        }
    }
    Random random, replay;
    for (int pixel = 0; pixel < 200; ++pixel) {
        const int dy = diffuseOffset(replay.next());
        const int dx = diffuseOffset(replay.next());
        const Rgb16 picked = DiffuseRule{*img, random}(2, 2);
        ASSERT_EQ(picked, img->PixelStore[2 + dy][2 + dx]) << "pixel " << pixel;
    }
    EXPECT_EQ(random.drawn(), 400u);
}

}  // namespace
}  // namespace imageproc
