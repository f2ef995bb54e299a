// Commands chosen while a filter run waits in the event pump: each runs to its end inside the
// pump, and the interrupted run goes on with its own work surface and start time, the shared
// state as it now stands, its row end unchanged. Run under the sanitizers, these also show that
// no nesting reads or writes outside a buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilterCases.h"
#include "commands/Commands.h"
#include "filters/Colour.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"
#include "platform/PictureFile.h"
#include "platform/Random.h"
#include "platform/gdi.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc::testing {
namespace {

class NestedInRun : public ::testing::TestWithParam<FilterCase> {};

INSTANTIATE_TEST_SUITE_P(All, NestedInRun, ::testing::ValuesIn(frameFilters()),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `command` inside the run's pump after its second row, once (the nested command may pump
// too).
void chooseDuringSecondPump(Program& program, std::function<void()> command) {
    program.host.onPump = [command = std::move(command), done = false](int pump) mutable {
        if (done || pump < 2) return;
        done = true;
        command();
    };
}

// Another filter inside the pump: it paints and reports first; then the interrupted run ends
// with its own output over it, and its own message.
TEST_P(NestedInRun, AnotherFilterRunsToItsEndAndTheRunGoesOn) {
    const FilterCase& inner =
        frameFilters()[GetParam().command == commands::ProcessSharpen ? 0 : 1];
    Program program;
    const QImage before = patternPicture(16, 12);
    program.open(before);
    program.host.timerReadings = {1.0, 2.0, 2.5,
                                  4.0};  // outer start, inner start, inner end, outer end
    chooseDuringSecondPump(program, [&] { inner.command(program.host, *program.session); });
    GetParam().command(program.host, *program.session);

    Random replay;
    EXPECT_EQ(firstDifference(program.picture(),
                              expectedAfter(before, program.img(), GetParam(), replay)),
              "");
    EXPECT_EQ(program.host.messages, (std::vector<std::string>{"Processing completed in .500",
                                                               "Processing completed in 3.000"}));
    EXPECT_EQ(program.host.progressCaption, inner.caption);
    EXPECT_FALSE(program.host.progressShown);
    EXPECT_EQ(program.host.count("hide"), 2);
}

// Diffuse inside Diffuse: both draw from the one sequence, the inner run's numbers between the
// outer run's second and third rows.
TEST(NestedDiffuse, DrawsTheInnerRunsNumbersBetweenTheOuterRunsRows) {
    Program program;
    const QImage before = patternPicture(11, 9);
    program.open(before);
    chooseDuringSecondPump(program,
                           [&] { commands::ProcessDiffuse(program.host, *program.session); });
    commands::ProcessDiffuse(program.host, *program.session);

    const ImgMod& img = program.img();
    const int pixelsPerRow = 11 - 4, rows = 9 - 4;
    Random replay;
    QImage expected = before.copy();
    for (int y = 1; y < 8; ++y) {
        for (int x = 1; x < 10; ++x)
            expected.setPixel(x, y, 0xFF000000u);
    }
    for (int y = 2; y <= 6; ++y) {
        if (y == 4) {
            for (int i = 0; i < 2 * pixelsPerRow * rows; ++i)
                replay.next();  // the inner run
        }
        for (int x = 2; x <= 8; ++x) {
            const int dy = diffuseOffset(replay.next());
            const int dx = diffuseOffset(replay.next());
            expected.setPixel(x, y, gdi::toRgb32(composeColour(img.PixelStore[y + dy][x + dx])));
        }
    }
    EXPECT_EQ(firstDifference(program.picture(), expected), "");
    EXPECT_EQ(program.session->random.drawn(), replay.drawn());
}

// What the interrupted run must leave after Open Image of `next` inside its pump after row
// `inset + 1`: its work surface keeps the first picture's size; the rows before the open read
// the first store and width, the rows after it the new ones (the row end stays), and Diffuse
// draws for every pixel of them, on the surface or not; the copy-back lands on the new picture,
// clipped to both.
QImage expectedAfterNestedOpen(const FilterCase& filter, const ImgMod& storeBefore,
                               const ImgMod& storeAfter, const QImage& first, const QImage& next) {
    QImage surface(first.size(), QImage::Format_RGB32);
    surface.fill(0xFF000000u);
    Random replay;
    const int inset = filter.inset;
    for (int y = inset; y <= storeBefore.ImageHeight - 1 - inset; ++y) {
        const ImgMod& img = y <= inset + 1 ? storeBefore : storeAfter;
        for (int x = inset; x <= img.ImageWidth - 1 - inset; ++x) {
            const gdi::COLORREF colour = composeColour(filter.rule(img, replay, y, x));
            if (x < surface.width() && y < surface.height()) {
                surface.setPixel(x, y, gdi::toRgb32(colour));
            }
        }
    }
    QImage expected = next.convertToFormat(QImage::Format_RGB32);
    for (int y = 1; y <= std::min(next.height() - 2, surface.height() - 1); ++y) {
        for (int x = 1; x <= std::min(next.width() - 2, surface.width() - 1); ++x) {
            expected.setPixel(x, y, surface.pixel(x, y));
        }
    }
    return expected;
}

struct OpenCase {
    const char* name;
    int firstWidth, firstHeight, nextWidth, nextHeight;
};

// Open Image of a smaller, a larger, and a wider but lower picture inside the pump.
TEST_P(NestedInRun, OpenImageOfAnotherSizeAppliesToTheRestOfTheRun) {
    for (const OpenCase& c : {OpenCase{"smaller", 20, 20, 8, 6}, OpenCase{"larger", 10, 10, 30, 25},
                              OpenCase{"wider, lower", 12, 14, 40, 5}}) {
        SCOPED_TRACE(c.name);
        Program program;
        const QImage first = patternPicture(c.firstWidth, c.firstHeight, 1);
        const QImage next = patternPicture(c.nextWidth, c.nextHeight, 2);
        program.open(first);
        const auto storeBefore = std::make_unique<ImgMod>(program.img());
        const std::string nextFile = program.file(next, "next.bmp");
        chooseDuringSecondPump(program, [&] {
            program.host.dialogAnswers.push_back(nextFile);
            commands::FileOpen(program.host, *program.session);
        });
        GetParam().command(program.host, *program.session);

        EXPECT_EQ(
            firstDifference(program.picture(), expectedAfterNestedOpen(GetParam(), *storeBefore,
                                                                       program.img(), first, next)),
            "");
        const auto& values = program.host.progressValues;
        EXPECT_TRUE(std::all_of(values.begin(), values.end(),
                                [](float v) { return v >= 0.0f && v <= 100.0f; }));
        EXPECT_EQ(program.host.messages.size(), 1u);
    }
}

// Save Image inside the pump writes the picture as it is then: the one before the run, whose
// output reaches the picture only at its end.
TEST_P(NestedInRun, SaveImageWritesThePictureBeforeTheRun) {
    Program program;
    const QImage before = patternPicture(13, 10);
    program.open(before);
    const std::string saved = program.folder.filePath("during.bmp").toStdString();
    chooseDuringSecondPump(program, [&] {
        program.host.dialogAnswers.push_back(saved);
        commands::FileSave(program.host, *program.session);
    });
    GetParam().command(program.host, *program.session);

    const testing::LoadedPicture written = testing::loadedPicture(saved);
    ASSERT_FALSE(written.image.isNull()) << written.error;
    EXPECT_EQ(firstDifference(written.image, before), "");
    EXPECT_NE(firstDifference(program.picture(), before), "");
}

}  // namespace
}  // namespace imageproc::testing
