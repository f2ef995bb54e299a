#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "commands/Session.h"
#include "filters/Custom.h"
#include "filters/IntegerConvolution.h"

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

enum class Weights { SmallIntegers, Fractions, Halves, Huge, Tiny, WholeNearTheLimit };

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
        case Weights::WholeNearTheLimit:  // 25 of them times 255 pass 32767 at times
            return static_cast<float>(std::uniform_int_distribution<int>(-9, 9)(random));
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
                    paths.count(ConvolutionRows::Path::VectorSaturating) ||
                    paths.count(ConvolutionRows::Path::Integer))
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
                    IdentityCase{"zero_divisor", Weights::SmallIntegers, false, 0, 3},
                    // Whole weights, summed in 16-bit lanes, each final value by the reciprocal
                    // in single or double precision, or by division.
                    IdentityCase{"integers_even_divisor", Weights::SmallIntegers, false, -6, 5},
                    IdentityCase{"integers_power_of_two", Weights::SmallIntegers, false, 4, -2},
                    IdentityCase{"integers_large_bias", Weights::SmallIntegers, false, 999, 9999},
                    IdentityCase{"whole_weights_near_the_limit", Weights::WholeNearTheLimit, false,
                                 7, 0}),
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
    img.PixelStore[3][2] = {{3000, 0, 0}};  // nine of these stay within 16 bits
    std::vector<Rgb16> out(6);
    ConvolutionRows rows;
    rows.computeRow(img, 1, 3, 1, 6, out);  // whole weights
    EXPECT_EQ(rows.lastPath(), ConvolutionRows::Path::Integer);

    img.FilterKernel[2][2] = 1.5f;
    rows.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(rows.lastPath(), ConvolutionRows::Path::Vector);

    img.PixelStore[3][3] = {{30000, 0, 0}};  // nine of these could pass 32767
    rows.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(rows.lastPath(), ConvolutionRows::Path::VectorSaturating);
    img.FilterKernel[2][2] = 1.0f;
    rows.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(rows.lastPath(), ConvolutionRows::Path::VectorSaturating) << "whole weights too";

    ConvolutionRows reference(ConvolutionRows::Engine::Reference);
    reference.computeRow(img, 1, 3, 1, 6, out);
    EXPECT_EQ(reference.lastPath(), ConvolutionRows::Path::Reference);
}

// The integer form's final value against the rule's, for every accumulator it can hold: a kernel
// of one weight 1 over rows whose channels run through -32767 to 32767, with divisors and biases
// that take each of its three ways and ties at every other value.
TEST(IntegerRows, FinishEveryAccumulatorAsTheRule) {
    if (!ConvolutionRows::vectorsAvailable()) GTEST_SKIP() << "no AVX2 and FMA here";
    constexpr int kWidth = 21847;  // 3 x 21845 channels cover -32767..32767, plus a frame
    std::vector<Rgb16> records(3 * static_cast<std::size_t>(kWidth));
    for (int x = 1; x < kWidth - 1; ++x) {  // the frame stays 0
        for (int c = 0; c < 3; ++c) {
            const int value = std::min(32767, -32767 + 3 * (x - 1) + c);
            records[kWidth + x].c[c] = static_cast<std::int16_t>(value);
        }
    }
    const RecordRows rows(records.data(), kWidth, 0, 2, kWidth);
    const struct {
        std::int16_t divisor, bias;
        IntegerConvolution::Finish finish;
    } cases[] = {
        {9, 0, IntegerConvolution::Finish::Single},
        {-7, -32768, IntegerConvolution::Finish::Single},
        {2, 1, IntegerConvolution::Finish::Single},  // ties at every odd accumulator
        {-32768, 3, IntegerConvolution::Finish::Single},
        {1001, 5000, IntegerConvolution::Finish::Double},
        {-32767, 32767, IntegerConvolution::Finish::Double},
        {4096, -32768, IntegerConvolution::Finish::Double},
        {6, 0, IntegerConvolution::Finish::Division},  // ties at every third
        {-30000, -1, IntegerConvolution::Finish::Division},
    };
    for (const auto& c : cases) {
        CustomKernel kernel;
        kernel.FilterKernel[2][2] = 1.0f;
        kernel.FilterDivisor = c.divisor;
        kernel.FilterBias = c.bias;
        const auto integer = IntegerConvolution::of(kernel, 1);
        ASSERT_TRUE(integer);
        ASSERT_TRUE(integer->exactFor(32767));
        EXPECT_EQ(integer->finishFor(32767), c.finish) << c.divisor << ", " << c.bias;
        std::vector<Rgb16> out(kWidth - 2);
        ConvolutionRows engine;
        engine.computeRow(kernel, rows, 1, 1, 1, kWidth - 2, out);
        ASSERT_EQ(engine.lastPath(), ConvolutionRows::Path::Integer);
        for (int x = 1; x < kWidth - 1; ++x) {
            for (int k = 0; k < 3; ++k) {
                const std::int16_t acc = records[kWidth + x].c[k];
                ASSERT_EQ(out[x - 1].c[k], finishChannel(acc, c.divisor, c.bias))
                    << "accumulator " << acc << ", divisor " << c.divisor << ", bias " << c.bias;
            }
        }
    }
}

// Which kernels have the integer form, and for which channels it stays within 16 bits.
TEST(IntegerRows, TakeWholeWeightsWithinSixteenBitsOnly) {
    const auto with = [](float weight, std::int16_t divisor) {
        CustomKernel kernel;
        kernel.FilterKernel[1][1] = 2.0f;
        kernel.FilterKernel[3][3] = weight;
        kernel.FilterKernel[0][0] = 1e30f;  // outside 3 x 3: never read
        kernel.FilterDivisor = divisor;
        return IntegerConvolution::of(kernel, 1);
    };
    EXPECT_TRUE(with(-3.0f, 1));
    EXPECT_FALSE(with(0.5f, 1));
    EXPECT_FALSE(with(40000.0f, 1));
    EXPECT_FALSE(with(std::numeric_limits<float>::quiet_NaN(), 1));
    EXPECT_FALSE(with(1.0f, 0));
    const auto sum = with(-3.0f, 1);  // |2| + |-3|
    EXPECT_TRUE(sum->exactFor(6553));
    EXPECT_FALSE(sum->exactFor(6554));
    CustomKernel five;
    five.FilterKernel[0][0] = 1e30f;
    EXPECT_FALSE(IntegerConvolution::of(five, 2));
}

}  // namespace
}  // namespace imageproc
