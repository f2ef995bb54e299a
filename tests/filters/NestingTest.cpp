// Commands chosen while a filter run waits in the event pump: each runs to its end inside the
// pump, and the interrupted run goes on with its own work surface and start time, the shared
// state as it now stands, its row end unchanged. Run under the sanitizers, these also show that
// no nesting reads or writes outside a buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FilterCases.h"
#include "FilterTables.h"
#include "commands/Commands.h"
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
    program.open(pictureOf("picture"));
    program.host.timerReadings = {1.0, 2.0, 2.5,
                                  4.0};  // outer start, inner start, inner end, outer end
    chooseDuringSecondPump(program, [&] { inner.command(program.host, *program.session); });
    const Outcome outcome = GetParam().command(program.host, *program.session);

    EXPECT_EQ(firstDifference(program.picture(), pictureOf(GetParam().name)), "");
    EXPECT_EQ(program.host.messages, (std::vector<std::string>{"Processing completed in .500",
                                                               "Processing completed in 3.000"}));
    EXPECT_EQ(outcome.message, "Processing completed in 3.000");
    EXPECT_EQ(program.host.progressCaption, inner.caption);
    EXPECT_FALSE(program.host.progressShown);
    EXPECT_EQ(program.host.count("hide"), 2);
}

// Diffuse inside Diffuse: both draw from the one sequence, the inner run's 18 numbers between
// the outer run's second and third rows.
TEST(NestedDiffuse, DrawsTheInnerRunsNumbersBetweenTheOuterRunsRows) {
    Program program;
    program.open(pictureOf("picture"));
    chooseDuringSecondPump(program,
                           [&] { commands::ProcessDiffuse(program.host, *program.session); });
    commands::ProcessDiffuse(program.host, *program.session);

    EXPECT_EQ(firstDifference(program.picture(), pictureOf("Diffuse in Diffuse")), "");
    EXPECT_EQ(program.session->random.drawn(), 2u * 2 * 3 * 3);
}

// Open Image of a smaller, a larger, and a wider but lower picture inside the pump after row
// inset + 1. The rows before it read the first store and width, the rows after it the new ones
// (the row end stays), Diffuse drawing for every pixel of them, and the work surface keeps the
// first picture's size; the copy-back lands on the new picture, clipped to both.
TEST_P(NestedInRun, OpenImageOfAnotherSizeAppliesToTheRestOfTheRun) {
    for (const char* next : {"smaller", "larger", "wider, lower"}) {
        SCOPED_TRACE(next);
        Program program;
        program.open(pictureOf("picture"));
        const std::string nextFile = program.file(pictureOf(next), "next.bmp");
        chooseDuringSecondPump(program, [&] {
            program.host.dialogAnswers.push_back(nextFile);
            commands::FileOpen(program.host, *program.session);
        });
        GetParam().command(program.host, *program.session);

        EXPECT_EQ(firstDifference(program.picture(),
                                  pictureOf(std::string(GetParam().name) + " to " + next)),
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
