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

// A jump ahead lands where the same number of draws would, from the start and from anywhere,
// across the lengths at which the squaring turns over its bits.
TEST(Random, AdvanceLandsWhereThatManyDrawsWould) {
    for (const std::uint64_t skipped : {0u, 1u, 2u, 15u, 16u, 17u, 255u, 1000u, 123457u}) {
        for (const std::uint64_t before : {0u, 3u}) {
            Random drawn, jumped;
            for (std::uint64_t i = 0; i < before; ++i) {
                drawn.next();
                jumped.next();
            }
            for (std::uint64_t i = 0; i < skipped; ++i)
                drawn.next();
            jumped.advance(skipped);
            EXPECT_EQ(jumped.drawn(), drawn.drawn());
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(jumped.next(), drawn.next()) << skipped << " skipped after " << before;
        }
    }
}

// Two jumps make one: a band that starts where the last ended draws what one pass would.
TEST(Random, AdvancesAddUp) {
    Random once, twice;
    once.advance(5'000'000'123ULL);
    twice.advance(4'000'000'000ULL);
    twice.advance(1'000'000'123ULL);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(once.next(), twice.next());
}

}  // namespace
}  // namespace imageproc
