#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "platform/numbers.h"

namespace imageproc::numbers {
namespace {

struct RoundCase {
    double value;
    int expected;
};
void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << c.value << " -> " << c.expected;
}

class ToInt16Rounding : public testing::TestWithParam<RoundCase> {};

TEST_P(ToInt16Rounding, NearestWithTiesToEven) {
    EXPECT_EQ(toInt16(GetParam().value), GetParam().expected);
    EXPECT_EQ(toInt32(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToInt16Rounding,
                         testing::Values(RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-2.5, -2},
                                         RoundCase{-3.5, -4}, RoundCase{0.5, 0}, RoundCase{1.5, 2},
                                         RoundCase{-0.5, 0}, RoundCase{2.4999999, 2},
                                         RoundCase{2.5000001, 3}, RoundCase{-1.6, -2},
                                         RoundCase{0.0, 0}));

TEST(ToInt16, SaturatesOutsideItsRange) {
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_EQ(toInt16(32767.5), 32767);
    EXPECT_EQ(toInt16(99999.0), 32767);
    EXPECT_EQ(toInt16(-32768.5), -32768);  // the tie goes to the even end, which is in range
    EXPECT_EQ(toInt16(-99999.0), -32768);
    EXPECT_EQ(toInt16(std::numeric_limits<double>::infinity()), 32767);
    EXPECT_EQ(toInt16(std::nan("")), 0);
}

TEST(ToInt32, SaturatesOutsideItsRange) {
    EXPECT_EQ(toInt32(2147483647.0), 2147483647);
    EXPECT_EQ(toInt32(3e9), 2147483647);
    EXPECT_EQ(toInt32(-3e9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(toInt32(1e6 + 0.5), 1000000);
    EXPECT_EQ(toInt32(1e6 + 1.5), 1000002);
}

TEST(FloorToInt32, TakesTheLargestIntegerNotAbove) {
    EXPECT_EQ(floorToInt32(2.999), 2);
    EXPECT_EQ(floorToInt32(-0.5), -1);
    EXPECT_EQ(floorToInt32(3.0), 3);
}

TEST(FloorAndCeilInRange, AgreeWithTheRealFunctions) {
    for (const double v : {-3.5, -3.0, -0.25, -0.0, 0.0, 0.25, 2.0, 2.999, 799.5, -1.0}) {
        EXPECT_EQ(floorInRange(v), static_cast<std::int32_t>(std::floor(v))) << v;
        EXPECT_EQ(ceilInRange(v), static_cast<std::int32_t>(std::ceil(v))) << v;
    }
}

struct TextCase {
    const char* text;
    double expected;
};
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" -> " << c.expected;
}

class TextToNumber : public testing::TestWithParam<TextCase> {};

TEST_P(TextToNumber, ReadsTheLeadingNumber) {
    EXPECT_EQ(textToNumber(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextToNumber,
    testing::Values(TextCase{"1", 1}, TextCase{"-2", -2}, TextCase{"0.5", 0.5}, TextCase{"", 0},
                    TextCase{"abc", 0}, TextCase{" 7", 7}, TextCase{"2.5e1", 25},
                    TextCase{"1e3", 1000}, TextCase{"-0.5", -0.5}, TextCase{"0x10", 0},
                    TextCase{"+4", 4}, TextCase{".25", 0.25}, TextCase{"5.", 5},
                    TextCase{"12abc", 12}, TextCase{"3 4", 3}, TextCase{"1e", 1},
                    TextCase{"2e+2", 200}, TextCase{"-", 0}, TextCase{".", 0}, TextCase{"inf", 0},
                    TextCase{"nan", 0}, TextCase{"99999", 99999}, TextCase{"1e-400", 0}));

TEST(TextToNumber, IgnoresTheLocaleDecimalSeparator) {
    // "0,5" reads as 0 followed by other text, whatever the user's locale says.
    EXPECT_EQ(textToNumber("0,5"), 0.0);
}

TEST(TextToNumber, GivesInfinityBeyondTheRangeOfADouble) {
    EXPECT_EQ(textToNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(textToNumber("-1e999"), -std::numeric_limits<double>::infinity());
}

struct FormatCase {
    double seconds;
    const char* expected;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.seconds << " -> " << c.expected;
}

class FormatSeconds : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatSeconds, UsesThePatternHashHashPointZeroZeroZero) {
    EXPECT_EQ(formatSeconds(GetParam().seconds), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatSeconds,
                         testing::Values(FormatCase{2.5, "2.500"}, FormatCase{0.25, ".250"},
                                         FormatCase{0.0, ".000"}, FormatCase{12.3456, "12.346"},
                                         FormatCase{123.0, "123.000"}, FormatCase{0.0004, ".000"},
                                         FormatCase{0.9996, "1.000"}, FormatCase{-0.25, "-.250"},
                                         FormatCase{-2.5, "-2.500"}));

TEST(DecimalText, HasNoSignBlankOrLeadingZero) {
    EXPECT_EQ(decimalText(320), "320");
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(-5), "-5");
}

}  // namespace
}  // namespace imageproc::numbers
