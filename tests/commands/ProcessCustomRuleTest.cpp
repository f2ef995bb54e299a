// The custom filter's pixels through Process Custom: a table of filters, each pixel the rule
// computes checked against a model of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CustomRun.h"
#include "commands/CustomFilter.h"

namespace imageproc {
namespace {

struct RuleCase {
    const char* name;
    std::vector<std::pair<int, std::string>> texts;  // typed over an empty grid
    bool fiveByFive;
    Picture picture;
    std::function<int(const Picture& p, int x, int y, int c)> expected;
};
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

int uniform1(int, int, int) {
    return 1;
}
int uniform3(int, int, int) {
    return 3;
}
int uniform255(int, int, int) {
    return 255;
}

// n / d rounded to nearest, ties to even, for n >= 0 and d > 0, in integers.
int nearestEven(int n, int d) {
    int q = n / d;
    const int r = n % d;
    if (2 * r > d || (2 * r == d && q % 2 == 1)) ++q;
    return q;
}

class CustomRule : public CustomRun, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(CustomRule, GivesEveryComputedPixel) {
    const RuleCase& c = GetParam();
    picture(9, 8, c.picture);
    user(only(c.texts), c.fiveByFive);
    EXPECT_TRUE(commands::ProcessCustom(host, *session).isDone());
    const int r = c.fiveByFive ? 2 : 1;
    for (int y = r; y <= 8 - r - 1; ++y) {
        for (int x = r; x <= 9 - r - 1; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_EQ(shown(x, y, ch), c.expected(c.picture, x, y, ch))
                    << "x " << x << ", y " << y << ", channel " << ch;
            }
        }
    }
}

// A half in every box of the three by three grid, over 1, without a bias.
const Texts kHalves{{6, "0.5"},  {7, "0.5"},  {8, "0.5"},  {11, "0.5"},  {12, "0.5"}, {13, "0.5"},
                    {16, "0.5"}, {17, "0.5"}, {18, "0.5"}, kDivideByOne, kNoBias};

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomRule,
    ::testing::Values(
        RuleCase{"identity",
                 {kCentreOne, kDivideByOne, kNoBias},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) { return p(x, y, c); }},
        RuleCase{"centre_minus_one",
                 {{12, "-1"}, kDivideByOne, kNoBias},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) { return p(x, y, c); }},
        RuleCase{"negative_image",
                 {kCentreOne, kDivideByOne, {26, "-255"}},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) { return 255 - p(x, y, c); }},
        RuleCase{
            "bias_100",
            {kCentreOne, kDivideByOne, {26, "100"}},
            false,
            varied,
            [](const Picture& p, int x, int y, int c) { return std::min(255, p(x, y, c) + 100); }},
        RuleCase{"mean",
                 {{6, "1"},
                  {7, "1"},
                  {8, "1"},
                  {11, "1"},
                  kCentreOne,
                  {13, "1"},
                  {16, "1"},
                  {17, "1"},
                  {18, "1"},
                  {25, "9"},
                  kNoBias},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) {
                     int sum = 0;
                     for (int dy = -1; dy <= 1; ++dy) {
                         for (int dx = -1; dx <= 1; ++dx)
                             sum += p(x + dx, y + dy, c);
                     }
                     return nearestEven(sum, 9);
                 }},
        RuleCase{"halves_over_ones_round_every_step_to_zero", kHalves, false, uniform1,
                 [](const Picture&, int, int, int) { return 0; }},
        RuleCase{"halves_over_threes_give_18_not_14", kHalves, false, uniform3,
                 [](const Picture&, int, int, int) { return 18; }},
        RuleCase{"right_hand_weight_takes_the_right_neighbour",
                 {{13, "1"}, kDivideByOne, kNoBias},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) { return p(x + 1, y, c); }},
        RuleCase{"top_weight_takes_the_pixel_above",
                 {{7, "1"}, kDivideByOne, kNoBias},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) { return p(x, y - 1, c); }},
        RuleCase{"outer_ring_ignored_in_three_by_three",
                 {{0, "5"}, {4, "-7"}, {14, "3"}, {22, "9"}, kCentreOne, kDivideByOne, kNoBias},
                 false,
                 varied,
                 [](const Picture& p, int x, int y, int c) { return p(x, y, c); }},
        RuleCase{"outer_ring_counts_in_five_by_five",
                 {{0, "1"}, {4, "1"}, {20, "1"}, {24, "1"}, {25, "4"}, kNoBias},
                 true,
                 varied,
                 [](const Picture& p, int x, int y, int c) {
                     return nearestEven(p(x - 2, y - 2, c) + p(x + 2, y - 2, c) +
                                            p(x - 2, y + 2, c) + p(x + 2, y + 2, c),
                                        4);
                 }},
        // 200 x 255 passes 32767 and stays there; the centre then takes 25500 off it.
        RuleCase{"a_saturated_step_stays_saturated",
                 {{6, "200"}, {12, "-100"}, {25, "128"}, kNoBias},
                 false,
                 uniform255,
                 [](const Picture&, int, int, int) { return 57; }},
        RuleCase{"a_saturated_final_value_shows_white",
                 {kCentreOne, kDivideByOne, {26, "32767"}},
                 false,
                 varied,
                 [](const Picture&, int, int, int) { return 255; }}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc
