// The fast forms behind the pixel rules give exactly what the rules give: the integer forms of
// the roundings over their whole ranges, Diffuse's offsets for every possible draw, the row
// forms over varied stores and row lengths, and the batched random draws against the sequence
// one number at a time. Every filter test program also runs with IMAGEPROC_PLAIN=1, which checks
// the plain forms on any processor.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "filters/Colour.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/RecordRows.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"
#include "platform/Cpu.h"
#include "platform/Random.h"
#include "platform/Simd.h"
#include "platform/gdi.h"
#include "platform/numbers.h"
#include "state/ImgMod.h"

namespace imageproc {
namespace {

// The plain runs test the plain forms only if the switch reaches the choice of path.
TEST(VectorPath, IsPlainExactlyWhenAskedForOrWhenTheBuildHasNoOther) {
    const char* asked = std::getenv("IMAGEPROC_PLAIN");
    const bool plainAsked = asked && *asked && std::string_view(asked) != "0";
    EXPECT_EQ(cpu::level() == cpu::Level::Plain, plainAsked || !IMAGEPROC_SIMD_SSE2);
}

TEST(IntegerForms, NearestNinthEqualsTheRealDivisionOverItsRange) {
    for (int s = -13; s <= 32754; ++s) {
        ASSERT_EQ(numbers::nearestNinth(static_cast<std::int16_t>(s)), numbers::toInt16(s / 9.0))
            << "s = " << s;
    }
}

TEST(IntegerForms, HalfToEvenEqualsTheRealHalfForEvery16BitValue) {
    for (int t = -32768; t <= 32767; ++t) {
        ASSERT_EQ(numbers::halfToEven(static_cast<std::int16_t>(t)), numbers::toInt16(t * 0.5))
            << "t = " << t;
    }
}

// Every number the sequence can give, once as a row offset and once as a column offset.
TEST(DiffuseDistances, EqualTheRulesOffsetsForEveryDraw) {
    constexpr int kPixels = 4096;
    std::vector<float> draws(2 * kPixels);
    std::vector<std::int32_t> distance(kPixels);
    for (int shift = 0; shift < 2; ++shift) {
        for (std::int32_t base = 0; base < (1 << 24); base += 2 * kPixels) {
            for (int i = 0; i < 2 * kPixels; ++i) {
                draws[i] = static_cast<float>(base + (i ^ shift)) / 16777216.0f;
            }
            diffuseDistances(draws.data(), kPixels, distance.data());
            for (int p = 0; p < kPixels; ++p) {
                const int record =
                    diffuseOffset(draws[2 * p]) * kStoreSize + diffuseOffset(draws[2 * p + 1]);
                ASSERT_EQ(distance[p], record * static_cast<int>(sizeof(Rgb16)))
                    << "draws " << draws[2 * p] << ", " << draws[2 * p + 1];
            }
        }
    }
}

// composeRow is composeColour and SetPixelV's conversion, for every channel value a rule can
// yield and for every row length up to one beyond the vector width.
TEST(ComposeRow, GivesTheColoursOfComposeColour) {
    std::vector<std::int16_t> channels;
    for (int v = -300; v <= 400; ++v)
        channels.push_back(static_cast<std::int16_t>(v));
    channels.resize(channels.size() / 3 * 3);
    for (std::int16_t extreme : {std::int16_t{-32768}, std::int16_t{32767}}) {
        channels.insert(channels.end(), {extreme, extreme, extreme});
    }
    const auto pixels = static_cast<std::int32_t>(channels.size() / 3);
    for (std::int32_t length : {pixels, 1, 15, 16, 17, 33}) {
        std::vector<std::uint32_t> line(static_cast<std::size_t>(length) + 1, 0xDEADBEEFu);
        composeRow(std::span(channels).first(3 * static_cast<std::size_t>(length)),
                   std::span(line).first(static_cast<std::size_t>(length)));
        for (std::int32_t k = 0; k < length; ++k) {
            const std::int16_t* c = &channels[3 * static_cast<std::size_t>(k)];
            ASSERT_EQ(line[k], gdi::toRgb32(composeColour({{c[0], c[1], c[2]}})))
                << "pixel " << k << " of " << length;
        }
        EXPECT_EQ(line[length], 0xDEADBEEFu) << "wrote past the row";
    }
}

// channelsOfRow is channelsOf pixel by pixel, for every row length around the vector width
// and a whole picture row, and writes no record beyond the row.
TEST(ChannelsOfRow, GivesTheRecordsOfChannelsOf) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> line(kMaxImageSize);
    for (std::uint32_t& pixel : line)
        pixel = 0xFF000000u | (random() & 0xFFFFFFu);
    line[0] = 0xFFFFFFFFu;
    line[1] = 0xFF000000u;
    for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 800u}) {
        const Rgb16 untouched{{-7, -7, -7}};
        std::vector<Rgb16> records(length + 1, untouched);
        channelsOfRow(std::span(line).first(length), std::span(records).first(length));
        for (std::size_t k = 0; k < length; ++k) {
            ASSERT_EQ(records[k], channelsOf(line[k])) << "pixel " << k << " of " << length;
        }
        EXPECT_EQ(records[length], untouched) << "wrote past the row";
    }
}

TEST(RandomFill, GivesTheSequenceOneNumberAtATimeWould) {
    Random batched, single;
    for (std::size_t count : {0u, 1u, 15u, 16u, 17u, 30u, 48u, 1592u, 3u, 801u, 1600u}) {
        std::vector<float> out(count);
        batched.fill(out);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], single.next()) << "number " << i << " of " << count;
        }
        ASSERT_EQ(batched.drawn(), single.drawn());
    }
    EXPECT_EQ(batched.next(), single.next());
}

// A store whose channels take every value Open Image can store, -1 to 255, at random, with the
// extremes in long runs so that every lane of a vector meets them.
std::unique_ptr<ImgMod> variedStore() {
    auto img = std::make_unique<ImgMod>();
    img->ImageWidth = img->ImageHeight = 800;
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> channel(-1, 255);
    for (int y = 0; y < kStoreSize; ++y) {
        for (int x = 0; x < kStoreSize; ++x) {
            for (std::int16_t& c : img->PixelStore[y][x].c) {
                c = static_cast<std::int16_t>(channel(generator));
                if (y % 7 == 3) c = (x / 20) % 2 ? 255 : -1;
            }
        }
    }
    return img;
}

struct Span {
    int first;
    int last;
};
void PrintTo(const Span& s, std::ostream* os) {
    *os << "columns " << s.first << " to " << s.last;
}

class RowForms : public testing::TestWithParam<Span> {
protected:
    static void SetUpTestSuite() { store_ = variedStore().release(); }
    static void TearDownTestSuite() { delete store_; }

    // The row form's colours against the rule's channels composed, pixel by pixel, in rows
    // that meet the store's extremes and in rows that do not.
    template <class Rule>
    static void expectSameColours(const Rule& pixelRule, const Rule& rowRule) {
        const Span span = GetParam();
        for (int y : {2, 3, 10, 400, 797}) {
            std::array<std::uint32_t, kStoreSize> line{};
            rowRule.row(y, span.first, span.last, line);
            for (int x = span.first; x <= span.last; ++x) {
                ASSERT_EQ(gdi::fromRgb32(line[x]), composeColour(pixelRule(y, x)))
                    << "row " << y << ", column " << x;
            }
            EXPECT_EQ(line[span.first - 1], 0u) << "wrote left of the row";
            EXPECT_EQ(line[span.last + 1], 0u) << "wrote right of the row";
        }
    }

    static ImgMod* store_;
};
ImgMod* RowForms::store_ = nullptr;

TEST_P(RowForms, Smooth) {
    expectSameColours(SmoothRule{*store_}, SmoothRule{*store_});
}
TEST_P(RowForms, Sharpen) {
    expectSameColours(SharpenRule{*store_}, SharpenRule{*store_});
}
TEST_P(RowForms, Emboss) {
    expectSameColours(EmbossRule{*store_}, EmbossRule{*store_});
}
TEST_P(RowForms, Solarize) {
    expectSameColours(SolarizeRule{*store_}, SolarizeRule{*store_});
}

// Two generators in the same state: the row form must draw exactly what the pixel rule draws,
// pixel by pixel, and leave the sequence at the same place.
TEST_P(RowForms, Diffuse) {
    Random forPixels, forRows;
    expectSameColours(DiffuseRule{*store_, forPixels}, DiffuseRule{*store_, forRows});
    EXPECT_EQ(forRows.drawn(), forPixels.drawn());
    EXPECT_EQ(forRows.next(), forPixels.next());
}

#ifndef NDEBUG
// The row forms' bounds are checked where assertions are on (the sanitizer build): a row or
// columns reaching past the rows they read, the store or a band of a picture, stop the program
// instead of reading beside them.
TEST(RecordRowsDeathTest, RefuseRowsAndColumnsOutsideTheView) {
    auto img = std::make_unique<ImgMod>();
    std::array<std::uint32_t, kStoreSize> line{};
    EXPECT_DEATH(channelRow(*img, 0, kStoreSize - 1, 2), "columns within the view's row");
    EXPECT_DEATH(channelRow(*img, kStoreSize, 0, 1), "a row of the view");
    EXPECT_DEATH(SmoothRule{*img}.row(1, 0, 3, line), "columns within the view's row");
    EXPECT_DEATH(EmbossRule{*img}.row(kStoreSize - 1, 1, 3, line), "a row of the view");
    Random random;
    const DiffuseRule diffuse{*img, random};
    EXPECT_DEATH(diffuse.row(1, 2, 5, line), "picks within the view");
    // A band of rows 10 to 14 of a picture 20 wide: its first row has no row above it.
    const RecordRows band(&img->PixelStore[0][0], 23, 10, 14, 20);
    EXPECT_DEATH(SmoothRule{band}.row(10, 1, 18, line), "a row of the view");
    EXPECT_DEATH(SharpenRule{band}.row(12, 1, 20, line), "columns within the view's row");
}
#endif

// Diffuse's columns start at 2, the others' at 1; lengths around the vector widths.
INSTANTIATE_TEST_SUITE_P(Lengths, RowForms,
                         testing::Values(Span{2, 2}, Span{2, 3}, Span{2, 16}, Span{2, 17},
                                         Span{2, 18}, Span{5, 37}, Span{3, 797}, Span{2, 797}));

}  // namespace
}  // namespace imageproc
