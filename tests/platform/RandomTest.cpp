#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "platform/Random.h"

namespace imageproc {
namespace {

constexpr float kStep = 1.0f / 16777216.0f;  // 2^-24

// The first draws of PCG32 (XSH RR) from the fixed start state, worked out apart from this code:
// the top 24 bits of 0x152ca78d, 0x3eeae017, 0xc010fd86, 0xad5f8e80, 0x68d47530.
TEST(Random, EveryStartDrawsTheSameDocumentedSequence) {
    const std::array<float, 5> expected{1387687 * kStep, 4123360 * kStep, 12587261 * kStep,
                                        11362190 * kStep, 6870133 * kStep};
    Random first;
    Random second;
    for (float value : expected) {
        EXPECT_EQ(first.next(), value);
        EXPECT_EQ(second.next(), value);
    }
    EXPECT_EQ(first.drawn(), 5u);
}

TEST(Random, LargestDrawStaysBelowOne) {
    EXPECT_EQ(Random::toUnit(0xFFFFFFFFu), 1.0f - kStep);
    EXPECT_LT(Random::toUnit(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(Random::toUnit(0), 0.0f);
    EXPECT_EQ(Random::toUnit(0xFFu), 0.0f);  // the low eight bits take no part
    EXPECT_EQ(Random::toUnit(0x100u), kStep);
}

TEST(Random, DrawsSpreadEvenlyOverTheUnitInterval) {
    Random random;
    constexpr int kDraws = 1'000'000;
    std::array<int, 10> bins{};
    double sum = 0;
    std::set<float> distinct;
    for (int i = 0; i < kDraws; ++i) {
        const float v = random.next();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
        ++bins[static_cast<std::size_t>(v * 10)];
        if (i < 10000) distinct.insert(v);
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.002);
    for (int count : bins)
        EXPECT_NEAR(count, kDraws / 10, kDraws / 100);
    EXPECT_GT(distinct.size(), 9990u);
}

}  // namespace
}  // namespace imageproc
