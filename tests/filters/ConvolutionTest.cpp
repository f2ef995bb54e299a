#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/Session.h"
#include "filters/Custom.h"

namespace imageproc {
namespace {

struct StepCase {
    const char* name;
    std::int16_t acc;
    std::int16_t channel;
    float weight;
    std::int16_t expected;
};
void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

class AccumulatorStep : public testing::TestWithParam<StepCase> {};

TEST_P(AccumulatorStep, RoundsToEvenAndSaturatesAtSixteenBits) {
    const StepCase& c = GetParam();
    EXPECT_EQ(accumulate(c.acc, c.channel, c.weight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccumulatorStep,
    testing::Values(StepCase{"half_to_zero", 0, 1, 0.5f, 0},
                    StepCase{"three_halves_to_two", 1, 1, 0.5f, 2},
                    StepCase{"five_halves_to_two", 2, 1, 0.5f, 2},
                    StepCase{"minus_five_halves_to_minus_two", -2, -1, 0.5f, -2},
                    StepCase{"exact_sum", 100, 200, 3.0f, 700},
                    StepCase{"single_precision_weight", 0, 255, 0.1f, 26},  // 25.5000004 -> 26
                    StepCase{"saturates_high", 0, 255, 200.0f, 32767},
                    StepCase{"saturates_low", 0, 255, -200.0f, -32768},
                    StepCase{"high_tie_saturates", 32767, 1, 0.5f, 32767},
                    StepCase{"low_tie_stays", -32768, -1, 0.5f, -32768},
                    StepCase{"back_from_the_limit", 32767, 255, -100.0f, 7267}));

struct FinishCase {
    const char* name;
    std::int16_t acc;
    std::int16_t divisor;
    std::int16_t bias;
    std::int16_t expected;
};
void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.name;
}

class FinalValue : public testing::TestWithParam<FinishCase> {};

TEST_P(FinalValue, DividesAddsTakesTheAbsoluteValueAndConverts) {
    const FinishCase& c = GetParam();
    EXPECT_EQ(finishChannel(c.acc, c.divisor, c.bias), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinalValue,
    testing::Values(FinishCase{"mean", 1000, 9, 0, 111}, FinishCase{"tie_down", 5, 2, 0, 2},
                    FinishCase{"tie_up", 7, 2, 0, 4},
                    FinishCase{"bias_after_quotient", 5, 2, -3, 0},  // |2.5 - 3| = 0.5 -> 0
                    FinishCase{"absolute_value", -300, 1, 0, 300},
                    FinishCase{"negative_image", 10, 1, -255, 245},
                    FinishCase{"negative_divisor", 300, -3, 0, 100},
                    FinishCase{"saturates_at_the_top", 32767, 1, 32767, 32767},
                    FinishCase{"saturates_from_below", -32768, 1, -32768, 32767}));

// A store filled from a seed, with channels in 0..255 or anywhere in 16 bits.
std::unique_ptr<Session> randomStore(std::mt19937& random, int width, int height, bool fullRange) {
    auto session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    img.ImageWidth = static_cast<std::int16_t>(width);
    img.ImageHeight = static_cast<std::int16_t>(height);
    std::uniform_int_distribution<int> channel(fullRange ? -32768 : 0, fullRange ? 32767 : 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (auto& c : img.PixelStore[y][x].c)
                c = static_cast<std::int16_t>(channel(random));
        }
    }
    return session;
}

enum class Weights { SmallIntegers, Fractions, Halves, Huge, Tiny };

struct IdentityCase {
    const char* name;
    Weights weights;
    bool fullRange;
    std::int16_t divisor;
    std::int16_t bias;
};
void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

float randomWeight(std::mt19937& random, Weights kind) {
    switch (kind) {
        case Weights::SmallIntegers:
            return static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(random));
        case Weights::Fractions:
            return std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
        case Weights::Halves:  // every step a tie
            return 0.5f * static_cast<float>(std::uniform_int_distribution<int>(-5, 5)(random));
        case Weights::Huge:
            return std::uniform_real_distribution<float>(-300.0f, 300.0f)(random);
        case Weights::Tiny:
            return std::uniform_real_distribution<float>(-1e-4f, 1e-4f)(random);
    }
    return 0.0f;
}

class VectorRows : public testing::TestWithParam<IdentityCase> {};

// Every row the fast engine computes is the rule's, pixel for pixel, whatever path it takes.
TEST_P(VectorRows, EqualTheRuleAsWritten) {
    const IdentityCase& c = GetParam();
    std::mt19937 random(20240601);
    ConvolutionRows rows;
    std::set<ConvolutionRows::Path> paths;
    for (int trial = 0; trial < 12; ++trial) {
        const int width = trial == 0 ? 800 : std::uniform_int_distribution<int>(3, 90)(random);
        const int height = 5 + trial % 3;
        auto session = randomStore(random, width, height, c.fullRange);
        ImgMod& img = session->imgMod;
        for (auto& row : img.FilterKernel) {
            for (float& w : row)
                w = randomWeight(random, c.weights);
        }
        img.FilterDivisor = c.divisor;
        img.FilterBias = c.bias;
        for (std::int16_t radius : {std::int16_t{1}, std::int16_t{2}}) {
            const ConvolutionRule rule{img, radius};
            const int y = height / 2;
            const int first = radius, last = width - radius - 1;
            if (last < first) continue;
            std::vector<Rgb16> out(static_cast<std::size_t>(last - first + 1));
            rows.computeRow(img, radius, y, first, last, out);
            paths.insert(rows.lastPath());
            for (int x = first; x <= last; ++x) {
                const Rgb16 expected = rule(y, x);
                ASSERT_EQ(out[x - first], expected)
                    << "width " << width << ", radius " << radius << ", x " << x;
            }
        }
    }
    if (ConvolutionRows::vectorsAvailable() && c.weights != Weights::Tiny && c.divisor != 0) {
        EXPECT_TRUE(paths.count(ConvolutionRows::Path::Vector) ||
                    paths.count(ConvolutionRows::Path::VectorSaturating))
            << "the vector path was never taken";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorRows,
    testing::Values(IdentityCase{"integers", Weights::SmallIntegers, false, 9, 0},
                    IdentityCase{"fractions", Weights::Fractions, false, 3, 7},
                    IdentityCase{"ties_at_every_step", Weights::Halves, false, 2, -1},
                    IdentityCase{"huge_weights_saturate", Weights::Huge, false, 7, 0},
                    IdentityCase{"full_range_channels", Weights::Fractions, true, -5, 100},
                    IdentityCase{"extreme_bias", Weights::SmallIntegers, true, 1, -32768},
                    IdentityCase{"tiny_weights", Weights::Tiny, false, 1, 0},
                    IdentityCase{"zero_divisor", Weights::SmallIntegers, false, 0, 3}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

TEST(VectorRows, TakeBothPathsWhereTheyAreProvablyExact) {
    if (!ConvolutionRows::vectorsAvailable()) GTEST_SKIP() << "no AVX2 and FMA here";
    auto session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    img.ImageWidth = img.ImageHeight = 8;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c)
            img.FilterKernel[r][c] = 1.0f;
    }
    img.FilterDivisor = 9;
    std::vector<Rgb16> out(6);
    ConvolutionRows rows;
    rows.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(rows.lastPath(), ConvolutionRows::Path::Vector);

    img.PixelStore[3][3] = {{30000, 0, 0}};  // nine of these could pass 32767
    rows.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(rows.lastPath(), ConvolutionRows::Path::VectorSaturating);

    ConvolutionRows reference(ConvolutionRows::Engine::Reference);
    reference.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(reference.lastPath(), ConvolutionRows::Path::Reference);
}

}  // namespace
}  // namespace imageproc
