// The run around the custom filter's rule: cancel, the timer and the extra pump, the divisor of
// 0, the frame and the work surface, the smallest pictures, progress, the dialog closed through
// its title bar, settings changed inside the pump.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "CustomRun.h"
#include "commands/CustomFilter.h"
#include "commands/CustomFilterModel.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

TEST_F(CustomRun, CancelRunsNothing) {
    picture(6, 6, varied);
    const QImage before = testing::imageOf(host.picture().pixels());
    host.onCustomFilterDialog = [](CustomFilterModel& d) { d.Command2_Click(); };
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
    host.onCustomFilterDialog = [this](CustomFilterModel& d) {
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
    host.onCustomFilterDialog = [this](CustomFilterModel&) { host.closeCustomFilterDialog(); };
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
