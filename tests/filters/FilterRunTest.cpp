// The filter run frame, through the recording host: what each filter command paints, the
// progress window, the pump, the timer and the completion message.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FilterCases.h"
#include "FilterTables.h"
#include "commands/Commands.h"
#include "commands/Layout.h"
#include "platform/PersistentImage.h"
#include "platform/Random.h"
#include "platform/gdi.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc::testing {
namespace {

class FrameFilters : public ::testing::TestWithParam<FilterCase> {};

INSTANTIATE_TEST_SUITE_P(All, FrameFilters, ::testing::ValuesIn(frameFilters()),
                         [](const auto& info) { return std::string(info.param.name); });

// The store after a run is the store before it, record for record.
bool sameStore(const ImgMod& a, const ImgMod& b) {
    return a.PixelStore == b.PixelStore && a.ImageWidth == b.ImageWidth &&
           a.ImageHeight == b.ImageHeight;
}

// The fixture's table after the run, pixel for pixel; Diffuse draws two numbers for each of the
// 3 x 3 pixels it writes.
TEST_P(FrameFilters, ReplacesTheInteriorKeepsTheFrameAndLeavesTheStore) {
    Program program;
    program.open(pictureOf("picture"));
    const auto storeBefore = std::make_unique<ImgMod>(program.img());

    const Outcome outcome = GetParam().command(program.host, *program.session);

    EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
    EXPECT_EQ(firstDifference(program.picture(), pictureOf(GetParam().name)), "");
    EXPECT_TRUE(sameStore(program.img(), *storeBefore));
    const bool diffuse = GetParam().command == commands::ProcessDiffuse;
    EXPECT_EQ(program.session->random.drawn(), diffuse ? 2u * 3 * 3 : 0u);
}

// Filters never compound: a second run starts from the store again. Diffuse moves the random
// sequence on, so its second run is a different one, and it draws two numbers per pixel.
TEST_P(FrameFilters, ASecondRunStartsFromTheStoreAgain) {
    Program program;
    program.open(patternPicture(12, 9));
    GetParam().command(program.host, *program.session);
    const QImage first = program.picture().copy();
    GetParam().command(program.host, *program.session);
    if (GetParam().command == commands::ProcessDiffuse) {
        EXPECT_NE(program.picture(), first);
        EXPECT_EQ(program.session->random.drawn(), 2u * 2 * (12 - 4) * (9 - 4));
    } else {
        EXPECT_EQ(program.picture(), first);
        EXPECT_EQ(program.session->random.drawn(), 0u);
    }
}

// The whole conversation with the surroundings, in order, for a picture 9 wide and 7 high:
// the timer where the command reads it, the caption, a progress value and a pump after every
// row, then hide, refresh, the timer and the message with the elapsed seconds.
TEST_P(FrameFilters, TalksToItsSurroundingsInOrder) {
    Program program;
    program.open(patternPicture(9, 7));
    program.host.timerReadings = {100.0, 102.5};
    GetParam().command(program.host, *program.session);

    const int inset = GetParam().inset;
    std::vector<std::string> expected;
    if (GetParam().start == StartRead::First) expected.emplace_back("timer");
    expected.push_back("show:" + std::string(GetParam().caption));
    if (GetParam().start != StartRead::First) expected.emplace_back("timer");
    for (int y = inset; y <= 7 - 1 - inset; ++y) {
        expected.push_back("progress:" + std::to_string(static_cast<float>(100.0 * y / 6)));
        expected.emplace_back("pump");
    }
    expected.insert(expected.end(),
                    {"hide", "refresh", "timer", "message:Processing completed in 2.500"});
    EXPECT_EQ(program.host.events, expected);
    EXPECT_FALSE(program.host.progressShown);
    EXPECT_EQ(program.host.progressCaption, GetParam().caption);
}

TEST_P(FrameFilters, ReportsAQuarterSecondWithoutALeadingZero) {
    Program program;
    program.open(patternPicture(6, 6));
    program.host.timerReadings = {7.0, 7.25};
    GetParam().command(program.host, *program.session);
    EXPECT_EQ(program.host.messages, std::vector<std::string>{"Processing completed in .250"});
}

// The first row sets the bar to 100 x inset / (H - 1), the last to 100 x (H - 1 - inset) /
// (H - 1); it never reaches 100.
TEST_P(FrameFilters, FirstAndLastProgressValues) {
    Program program;
    program.open(patternPicture(30, 41));
    GetParam().command(program.host, *program.session);
    const auto& values = program.host.progressValues;
    const int inset = GetParam().inset;
    ASSERT_EQ(values.size(), 41u - 2 * inset);
    EXPECT_FLOAT_EQ(values.front(), 100.0f * inset / 40);
    EXPECT_FLOAT_EQ(values.back(), 100.0f * (40 - inset) / 40);
    EXPECT_EQ(program.host.pumps, static_cast<int>(values.size()));
}

// Where the start time is read, seen from the work surface: when the timer is first read, the
// picture is swapped for a larger white one. A surface made before that reading keeps the old
// size, and the copy-back, clipped to it, leaves the larger picture's far part white; a surface
// made after it covers the whole new interior with black.
TEST_P(FrameFilters, ReadsTheStartTimeWhereTheCommandDoes) {
    Program program;
    program.open(patternPicture(12, 9));
    program.host.onTimer = [&](int reading) {
        if (reading == 1) testing::give(program.host.picture(), uniformPicture(20, 16, 0xFFFFFF));
    };
    GetParam().command(program.host, *program.session);

    const bool surfaceFirst = GetParam().start == StartRead::AfterWorkSurface;
    EXPECT_EQ(colourAt(program.picture(), 15, 12), surfaceFirst ? 0xFFFFFF : 0x000000);
    EXPECT_EQ(colourAt(program.picture(), 19, 15), 0xFFFFFF);  // the frame
    const auto timer = std::find(program.host.events.begin(), program.host.events.end(), "timer");
    const auto show = std::find_if(program.host.events.begin(), program.host.events.end(),
                                   [](const std::string& e) { return e.starts_with("show:"); });
    EXPECT_EQ(timer < show, GetParam().start == StartRead::First);
}

// A picture of one colour: Smooth, Sharpen and Diffuse keep it, Emboss gives grey 128, Solarize
// keeps channels of 128 or more and inverts the others.
TEST_P(FrameFilters, UniformPicture) {
    // Each colour with what Solarize makes of it: 0x0A and 0x7F inverted, 0xFA kept.
    for (const auto& [rgb, solarized] :
         {std::pair{0xC88281u, 0xC88281u}, std::pair{0x0A7FFAu, 0xF580FAu}}) {
        Program program;
        program.open(uniformPicture(10, 8, rgb));
        GetParam().command(program.host, *program.session);
        std::uint32_t expected = rgb;
        if (GetParam().command == commands::ProcessEmboss) expected = 0x808080;
        if (GetParam().command == commands::ProcessSolarize) expected = solarized;
        const int inset = GetParam().inset;
        for (int y = inset; y <= 8 - 1 - inset; ++y) {
            for (int x = inset; x <= 10 - 1 - inset; ++x) {
                ASSERT_EQ(program.picture().pixel(x, y) & 0xFFFFFFu, expected)
                    << "colour " << std::hex << rgb << " at (" << std::dec << x << ", " << y << ")";
            }
        }
    }
}

// Every picture from 1 x 1 to 5 x 5: only the rows and columns inside the ranges are written,
// a row whose columns are all out of range still sets the bar and pumps once, no row means no
// progress value and no pump, and nothing outside a buffer is touched (the sanitizer build
// proves that). The 3 x 3 picture gets its one pixel (1, 1) and one bar value of 50; Diffuse's
// 5 x 5 picture its pixel (2, 2) and 50.
TEST_P(FrameFilters, SmallPictures) {
    for (int height = 1; height <= 5; ++height) {
        for (int width = 1; width <= 5; ++width) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            Program program;
            program.open(pictureOf("picture").copy(0, 0, width, height));
            GetParam().command(program.host, *program.session);

            EXPECT_EQ(
                firstDifference(program.picture(), expectedOnCorner(GetParam(), width, height)),
                "");
            std::vector<float> expectedValues;
            for (int y = GetParam().inset; y <= height - 1 - GetParam().inset; ++y) {
                expectedValues.push_back(static_cast<float>(100.0 * y / (height - 1)));
            }
            EXPECT_EQ(program.host.progressValues, expectedValues);
            EXPECT_EQ(program.host.pumps, static_cast<int>(expectedValues.size()));
            EXPECT_EQ(program.host.count("hide"), 1);
            EXPECT_EQ(program.host.messages.size(), 1u);
        }
    }
}

// With no image in the store (at start, after a refused picture, after a failed open) no row
// runs, but the work surface is still made at the picture's size and copied back: the whole
// interior turns black, the frame stays, the progress window is shown and hidden, and the
// message comes.
TEST_P(FrameFilters, NoImageBlackensTheInteriorOfWhateverIsShown) {
    const auto expectBlackInterior = [](Program& program, const QImage& shown) {
        EXPECT_EQ(firstDifference(program.picture(), withBlackInterior(shown)), "");
        EXPECT_TRUE(program.host.progressValues.empty());
        EXPECT_EQ(program.host.pumps, 0);
        EXPECT_EQ(program.host.count("hide"), 1);
        EXPECT_EQ(program.host.messages.size(), 1u);
    };
    {
        SCOPED_TRACE("at start");
        Program program;
        const QImage shown = program.picture().copy();
        ASSERT_EQ(shown.width(), layout::kPicture1InnerWidth);
        GetParam().command(program.host, *program.session);
        expectBlackInterior(program, shown);
    }
    {
        SCOPED_TRACE("after a refused picture");
        Program program;
        program.open(patternPicture(801, 10));
        ASSERT_EQ(program.img().ImageWidth, 0);
        const QImage shown = program.picture().copy();
        ASSERT_EQ(shown.width(), 801);
        GetParam().command(program.host, *program.session);
        expectBlackInterior(program, shown);
    }
    {
        SCOPED_TRACE("after a failed open");
        Program program;
        program.open(patternPicture(14, 11));
        const std::string notAPicture = program.folder.filePath("notes.bmp").toStdString();
        QFile file(QString::fromStdString(notAPicture));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        program.host.dialogAnswers.push_back(notAPicture);
        commands::FileOpen(program.host, *program.session);
        ASSERT_EQ(program.img().ImageWidth, 0);
        program.forget();
        const QImage shown = program.picture().copy();
        GetParam().command(program.host, *program.session);
        expectBlackInterior(program, shown);
    }
}

}  // namespace
}  // namespace imageproc::testing
