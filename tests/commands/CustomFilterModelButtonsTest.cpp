// The custom filter dialog's first showing and its own controls: the choice between three by
// three and five by five, Process Now with the texts as numbers and its refusals, Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "CustomDialog.h"

namespace imageproc {
namespace {

TEST_F(CustomDialog, FirstShowsTheThreeByThreeMeanWithTheRingHiddenInItsOrder) {
    const CustomFilterModel& d = dialog();
    EXPECT_EQ(d.caption(), "Custom Filter");
    EXPECT_TRUE(d.Option1());
    EXPECT_EQ(d.Text2, "9");
    EXPECT_EQ(d.Text3, "0");
    for (int index = 0; index < CustomFilterModel::kBoxCount; ++index) {
        const bool inner = std::count(std::begin(kInner), std::end(kInner), index) == 1;
        EXPECT_EQ(d.boxVisible(index), inner) << index;
        EXPECT_EQ(d.Text1[index], inner ? "1" : "") << index;
    }
    ASSERT_EQ(host.events.front(), "custom:created");
    EXPECT_EQ(eventsFrom(0, "custom:box:"), ringEvents(false));
}

TEST_F(CustomDialog, ProcessNowWithoutEditsStoresTheMeanAndHides) {
    img.FilterCancelled = kTrue;
    EXPECT_TRUE(dialog().Command1_Click().isDone());
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const bool inner = r >= 1 && r <= 3 && c >= 1 && c <= 3;
            EXPECT_EQ(img.FilterKernel[r][c], inner ? 1.0f : 0.0f) << r << ", " << c;
        }
    }
    EXPECT_EQ(img.FilterDivisor, 9);
    EXPECT_EQ(img.FilterBias, 0);
    EXPECT_EQ(img.FilterCancelled, kFalse);
    EXPECT_EQ(host.events.back(), "custom:hidden");
}

TEST_F(CustomDialog, RingTextsTypedInFiveByFiveSurviveThreeByThree) {
    CustomFilterModel& d = dialog();
    const std::size_t before = host.events.size();
    d.chooseOption2();
    EXPECT_EQ(eventsFrom(before, "custom:box:"), ringEvents(true));
    d.Text1[0] = "2";
    d.Text1[14] = "-3";
    d.Text1[24] = "0.5";
    const std::size_t middle = host.events.size();
    d.chooseOption1();
    EXPECT_EQ(eventsFrom(middle, "custom:box:"), ringEvents(false));
    EXPECT_EQ(d.Text1[0], "2");
    EXPECT_EQ(d.Text1[14], "-3");

    d.Command1_Click();
    EXPECT_EQ(img.FilterKernel[0][0], 2.0f);
    EXPECT_EQ(img.FilterKernel[2][4], -3.0f);
    EXPECT_EQ(img.FilterKernel[4][4], 0.5f);

    d.chooseOption2();
    for (int index : CustomFilterModel::outerRing())
        EXPECT_TRUE(d.boxVisible(index));
    EXPECT_EQ(d.Text1[24], "0.5");
}

TEST_F(CustomDialog, ChoosingAnOptionTwiceChangesNothingMore) {
    CustomFilterModel& d = dialog();
    d.chooseOption1();
    d.chooseOption1();
    for (int index : CustomFilterModel::outerRing())
        EXPECT_FALSE(d.boxVisible(index));
    for (int index : kInner)
        EXPECT_TRUE(d.boxVisible(index));
}

struct NumberCase {
    const char* text;
    std::int16_t integer;  // as divisor and as bias
    double weight;         // as a single-precision weight, widened exactly
};
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ProcessNowNumbers : public CustomDialog, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ProcessNowNumbers, ConvertsTheTextsAsThePlatformReadsThem) {
    CustomFilterModel& d = dialog();
    d.Text2 = d.Text3 = d.Text1[12] = d.Text1[0] = GetParam().text;
    d.Command1_Click();
    EXPECT_EQ(img.FilterDivisor, GetParam().integer);
    EXPECT_EQ(img.FilterBias, GetParam().integer);
    EXPECT_EQ(static_cast<double>(img.FilterKernel[2][2]), GetParam().weight);
    EXPECT_EQ(static_cast<double>(img.FilterKernel[0][0]), GetParam().weight);  // hidden box
    EXPECT_TRUE(host.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessNowNumbers,
                         ::testing::Values(NumberCase{"2.5", 2, 2.5}, NumberCase{"3.5", 4, 3.5},
                                           NumberCase{"-2.5", -2, -2.5}, NumberCase{"9.5", 10, 9.5},
                                           NumberCase{"0.4", 0, 0.4000000059604644775390625},
                                           NumberCase{"0.1", 0, 0.100000001490116119384765625},
                                           NumberCase{"", 0, 0.0}, NumberCase{"abc", 0, 0.0},
                                           NumberCase{"1e3", 1000, 1000.0},
                                           NumberCase{"-0.5", 0, -0.5}, NumberCase{" 2", 2, 2.0},
                                           NumberCase{"0x10", 0, 0.0},
                                           NumberCase{"32767.4", 32767, 32767.400390625},
                                           NumberCase{"-32768.5", -32768, -32768.5}));

struct RefusalCase {
    const char* name;
    int box;  // 0 to 24 a weight, 25 the divisor, 26 the bias
    const char* text;
    const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessNowRefusal : public CustomDialog, public ::testing::WithParamInterface<RefusalCase> {};

// Nothing is stored, the cancel flag included, and the dialog stays shown.
TEST_P(ProcessNowRefusal, NamesTheBoxAndItsValueAndStoresNothing) {
    CustomFilterModel& d = dialog();
    d.Text1[3] = "4";
    d.Text2 = "7";
    d.Command1_Click();
    d.Command2_Click();
    const ImgMod before = img;

    const RefusalCase& c = GetParam();
    std::string& box = c.box < 25 ? d.Text1[c.box] : (c.box == 25 ? d.Text2 : d.Text3);
    box = c.text;
    const std::size_t events = host.events.size();
    const Outcome processed = d.Command1_Click();

    EXPECT_EQ(processed.kind, Outcome::Kind::Refused);
    EXPECT_EQ(processed.reason, c.message);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], c.message);
    EXPECT_EQ(img.FilterKernel, before.FilterKernel);
    EXPECT_EQ(img.FilterDivisor, before.FilterDivisor);
    EXPECT_EQ(img.FilterBias, before.FilterBias);
    EXPECT_EQ(img.FilterCancelled, kTrue);
    EXPECT_TRUE(eventsFrom(events, "custom:hidden").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessNowRefusal,
    ::testing::Values(
        RefusalCase{"divisor_too_large", 25, "99999",
                    "Divide holds 99999, which lies outside -32768 to 32767."},
        RefusalCase{"divisor_rounding_past_the_end", 25, "32767.5",
                    "Divide holds 32767.5, which lies outside -32768 to 32767."},
        RefusalCase{"bias_too_small", 26, "-40000",
                    "Bias holds -40000, which lies outside -32768 to 32767."},
        RefusalCase{"weight_too_large", 0, "1e39",
                    "The weight in row 1, column 1 holds 1e39, which lies beyond the range of "
                    "single precision."},
        RefusalCase{"hidden_weight_too_small", 24, "-4e38",
                    "The weight in row 5, column 5 holds -4e38, which lies beyond the range of "
                    "single precision."},
        RefusalCase{"weight_beyond_a_double", 12, "1e999",
                    "The weight in row 3, column 3 holds 1e999, which lies beyond the range of "
                    "single precision."}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CustomDialog, CancelKeepsTheStoredFilterAndTheEditedTexts) {
    CustomFilterModel& d = dialog();
    d.Command1_Click();
    d.Text1[12] = "5";
    d.Text2 = "1";
    d.Command2_Click();
    EXPECT_EQ(img.FilterCancelled, kTrue);
    EXPECT_EQ(img.FilterKernel[2][2], 1.0f);
    EXPECT_EQ(img.FilterDivisor, 9);
    EXPECT_EQ(host.events.back(), "custom:hidden");
    EXPECT_EQ(&dialog(), &d);  // the next showing presents the same dialog
    EXPECT_EQ(d.Text1[12], "5");
}

}  // namespace
}  // namespace imageproc
