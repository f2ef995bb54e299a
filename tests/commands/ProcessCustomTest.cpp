#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "commands/CustomFilter.h"
#include "commands/CustomFilterForm.h"
#include "commands/Session.h"
#include "support/QtPixels.h"
#include "support/RecordingHost.h"

namespace imageproc {
namespace {

using testing::RecordingHost;
using Picture = std::function<int(int x, int y, int channel)>;

int varied(int x, int y, int c) {
    return (x * 37 + y * 11 + c * 50) % 256;
}

// A picture read in: the store holds it and Picture1 shows it at its size.
class CustomRun : public ::testing::Test {
protected:
    void picture(int width, int height, const Picture& channels) {
        picture_ = channels;
        img.ImageWidth = static_cast<std::int16_t>(width);
        img.ImageHeight = static_cast<std::int16_t>(height);
        QImage shown(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Rgb16& p = img.PixelStore[y][x];
                for (int c = 0; c < 3; ++c)
                    p.c[c] = static_cast<std::int16_t>(channels(x, y, c));
                shown.setPixel(x, y, qRgb(p.c[0], p.c[1], p.c[2]));
            }
        }
        testing::give(host.picture(), shown);
    }

    int shown(int x, int y, int c) {
        const QRgb rgb = testing::imageOf(host.picture().pixels()).pixel(x, y);
        return c == 0 ? qRed(rgb) : (c == 1 ? qGreen(rgb) : qBlue(rgb));
    }

    // The user: types these texts (box index, text; 25 is the divisor, 26 the bias), chooses the
    // size and presses Process Now.
    void user(std::vector<std::pair<int, std::string>> texts, bool fiveByFive = false) {
        host.onCustomFilterDialog = [texts, fiveByFive](CustomFilterForm& d) {
            for (auto& [box, text] : texts)
                (box < 25 ? d.Text1[box] : (box == 25 ? d.Text2 : d.Text3)) = text;
            fiveByFive ? d.chooseOption2() : d.chooseOption1();
            d.Command1_Click();
        };
    }

    // Every box empty but the given ones.
    static std::vector<std::pair<int, std::string>> only(
        std::vector<std::pair<int, std::string>> t) {
        std::vector<std::pair<int, std::string>> texts;
        for (int box = 0; box < 25; ++box)
            texts.emplace_back(box, "");
        texts.insert(texts.end(), t.begin(), t.end());
        return texts;
    }

    std::size_t position(const std::string& event) const {
        return static_cast<std::size_t>(std::find(host.events.begin(), host.events.end(), event) -
                                        host.events.begin());
    }

    std::unique_ptr<Session> session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    RecordingHost host;
    Picture picture_;
};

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

const std::pair<int, std::string> kCentreOne{12, "1"};
const std::pair<int, std::string> kDivideByOne{25, "1"};
const std::pair<int, std::string> kNoBias{26, "0"};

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
        RuleCase{"halves_over_ones_round_every_step_to_zero",
                 {{6, "0.5"},
                  {7, "0.5"},
                  {8, "0.5"},
                  {11, "0.5"},
                  {12, "0.5"},
                  {13, "0.5"},
                  {16, "0.5"},
                  {17, "0.5"},
                  {18, "0.5"},
                  kDivideByOne,
                  kNoBias},
                 false,
                 uniform1,
                 [](const Picture&, int, int, int) { return 0; }},
        RuleCase{"halves_over_threes_give_18_not_14",
                 {{6, "0.5"},
                  {7, "0.5"},
                  {8, "0.5"},
                  {11, "0.5"},
                  {12, "0.5"},
                  {13, "0.5"},
                  {16, "0.5"},
                  {17, "0.5"},
                  {18, "0.5"},
                  kDivideByOne,
                  kNoBias},
                 false,
                 uniform3,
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

TEST_F(CustomRun, CancelRunsNothing) {
    picture(6, 6, varied);
    const QImage before = testing::imageOf(host.picture().pixels());
    host.onCustomFilterDialog = [](CustomFilterForm& d) { d.Command2_Click(); };
    EXPECT_EQ(commands::ProcessCustom(host, *session).kind, Outcome::Kind::Cancelled);
    EXPECT_EQ(img.FilterCancelled, kTrue);
    EXPECT_EQ(testing::imageOf(host.picture().pixels()), before);
    EXPECT_EQ(host.events.back(), "custom:hidden");
    EXPECT_EQ(host.count("timer") + host.count("pump") + static_cast<int>(host.messages.size()), 0);
}

TEST_F(CustomRun, TimesFromTheDialogsCloseAndPumpsOnceBeforeTheFrame) {
    picture(5, 4, varied);
    user({});
    host.timerReadings = {100.0, 102.25};
    const Outcome ran = commands::ProcessCustom(host, *session);
    EXPECT_EQ(ran.kind, Outcome::Kind::Done);
    EXPECT_EQ(ran.message, "Processing completed in 2.250");
    const std::size_t hidden = position("custom:hidden");
    ASSERT_LT(hidden + 3, host.events.size());
    EXPECT_EQ(host.events[hidden + 1], "timer");
    EXPECT_EQ(host.events[hidden + 2], "pump");
    EXPECT_EQ(host.events[hidden + 3], "show:Processing pixels...");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Processing completed in 2.250"});
    EXPECT_EQ(host.pumps, 1 + 2);  // the extra pass, then rows 1 and 2
}

TEST_F(CustomRun, ZeroDivisorRunsAsOneAndStaysOne) {
    picture(5, 5, varied);
    user(only({kCentreOne, {25, "0.4"}, kNoBias}));
    commands::ProcessCustom(host, *session);
    EXPECT_EQ(img.FilterDivisor, 1);
    EXPECT_EQ(shown(2, 2, 1), varied(2, 2, 1));
}

TEST_F(CustomRun, FiveByFiveLeavesTheRingAtDistanceOneToTheWorkSurfaceAndTheFrameAsItWas) {
    picture(7, 7, varied);
    user(only({kCentreOne, kDivideByOne, kNoBias}), true);
    commands::ProcessCustom(host, *session);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(shown(i, 0, 0), varied(i, 0, 0));  // the frame: untouched
        EXPECT_EQ(shown(0, i, 2), varied(0, i, 2));
    }
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(testing::imageOf(host.picture().pixels()).pixel(i, 1),
                  qRgb(0, 0, 0));  // the surface starts black
        EXPECT_EQ(testing::imageOf(host.picture().pixels()).pixel(5, i), qRgb(0, 0, 0));
    }
    EXPECT_EQ(shown(3, 3, 0), varied(3, 3, 0));
}

struct SmallCase {
    const char* name;
    int size;
    bool fiveByFive;
};
void PrintTo(const SmallCase& c, std::ostream* os) {
    *os << c.name;
}

class SmallestPicture : public CustomRun, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(SmallestPicture, ComputesTheCentreAloneAndSetsTheBarOnceToFifty) {
    const SmallCase& c = GetParam();
    picture(c.size, c.size, varied);
    user(only({kCentreOne, kDivideByOne, {26, "-255"}}), c.fiveByFive);
    commands::ProcessCustom(host, *session);
    EXPECT_EQ(host.progressValues, std::vector<float>{50.0f});
    // The centre is computed, the frame keeps the picture, and in 5 x 5 the ring between shows
    // the work surface's black.
    const int last = c.size - 1;
    for (int y = 0; y <= last; ++y) {
        for (int x = 0; x <= last; ++x) {
            const int edge = std::min({x, y, last - x, last - y});
            const int expected =
                edge == last / 2 ? 255 - varied(x, y, 0) : (edge == 0 ? varied(x, y, 0) : 0);
            EXPECT_EQ(shown(x, y, 0), expected) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallestPicture,
                         ::testing::Values(SmallCase{"three_by_three", 3, false},
                                           SmallCase{"five_by_five", 5, true}),
                         [](const ::testing::TestParamInfo<SmallCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CustomRun, ProgressRisesStrictlyInsideTheBarOnAnEightHundredRowPicture) {
    picture(3, 800, varied);
    user({});
    commands::ProcessCustom(host, *session);
    ASSERT_EQ(host.progressValues.size(), 798u);
    EXPECT_GT(host.progressValues.front(), 0.0f);
    EXPECT_LT(host.progressValues.back(), 100.0f);
    EXPECT_TRUE(std::is_sorted(host.progressValues.begin(), host.progressValues.end(),
                               std::less_equal<float>()));
}

TEST_F(CustomRun, ClosingTheNewDialogThroughItsTitleBarRunsBlackInThreeByThree) {
    picture(6, 6, varied);
    host.onCustomFilterDialog = [this](CustomFilterForm& d) {
        d.chooseOption2();
        host.closeCustomFilterDialog();
    };
    commands::ProcessCustom(host, *session);
    EXPECT_LT(position("custom:closed"), host.events.size());
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "custom:created"), 2);
    EXPECT_EQ(img.FilterDivisor, 1);
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x)
            EXPECT_EQ(testing::imageOf(host.picture().pixels()).pixel(x, y), qRgb(0, 0, 0))
                << x << ", " << y;
    }
    EXPECT_TRUE(host.existingCustomFilterDialog()->Option1());
}

TEST_F(CustomRun, ClosingLaterRunsTheStoredFilterInThreeByThree) {
    picture(7, 7, varied);
    user(only({kCentreOne, kDivideByOne, {26, "-255"}}), true);
    commands::ProcessCustom(host, *session);
    host.onCustomFilterDialog = [this](CustomFilterForm&) { host.closeCustomFilterDialog(); };
    commands::ProcessCustom(host, *session);
    EXPECT_EQ(shown(1, 1, 0), 255 - varied(1, 1, 0));  // in 5 x 5 this pixel is not computed
    EXPECT_EQ(host.existingCustomFilterDialog()->Text1[0], "");  // afresh: initial texts
    EXPECT_EQ(host.existingCustomFilterDialog()->Text2, "9");
}

// A command carried out inside the pump changes the settings; the rest of the run uses them.
TEST_F(CustomRun, ReadsTheSharedSettingsAgainAfterEveryPump) {
    picture(5, 6, varied);
    user(only({kCentreOne, kDivideByOne, kNoBias}));
    host.onPump = [this](int pump) {
        if (pump == 2) img.FilterBias = -255;  // after row 1
    };
    commands::ProcessCustom(host, *session);
    EXPECT_EQ(shown(2, 1, 0), varied(2, 1, 0));
    EXPECT_EQ(shown(2, 2, 0), 255 - varied(2, 2, 0));
    EXPECT_EQ(shown(3, 4, 2), 255 - varied(3, 4, 2));
}

}  // namespace
}  // namespace imageproc
