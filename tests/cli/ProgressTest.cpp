// The batch's progress texts and its display: the progress line, the summary, when each shows.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "cli/Ending.h"
#include "cli/Progress.h"

namespace imageproc::cli {
namespace {

// The two lines count in the same words: refused for pictures not read, failed for outputs not
// written.
TEST(ProgressTexts, SummaryAndProgressLine) {
    EXPECT_EQ(summaryLine({197, 0, 2, 1}, 3.14),
              "200 pictures: 197 saved, 2 refused, 1 failed, 3.1 s");
    EXPECT_EQ(summaryLine({100, 50, 0, 0}, 0.04),
              "150 pictures: 100 saved, 50 skipped, 0 refused, 0 failed, 0.0 s");
    EXPECT_EQ(summaryLine({1, 0, 0, 0}, 1), "1 picture: 1 saved, 0 refused, 0 failed, 1.0 s");
    EXPECT_EQ(progressLine({35, 0, 1, 1}, 200, 1.0),
              "37/200 pictures, 37.0/s, 4 s left, 1 refused, 1 failed");
    EXPECT_EQ(progressLine({10, 0, 0, 0}, 1000, 1.0),
              "10/1000 pictures, 10.0/s, 1 min 39 s left, 0 refused, 0 failed");
    EXPECT_EQ(progressLine({5, 0, 0, 0}, std::nullopt, 2.0),
              "5 pictures, 2.5/s, 0 refused, 0 failed");
    EXPECT_EQ(progressLine({0, 0, 0, 0}, 9, 0.0), "0/9 pictures, 0.0/s, 0 refused, 0 failed");
    // Large pictures under way count in the rate and the time left.
    EXPECT_EQ(progressLine({0, 0, 0, 0, 0.25}, 1, 10.0),
              "0/1 picture, 0.0/s, 30 s left, 0 refused, 0 failed, 0.25 of a picture under way");
    EXPECT_EQ(progressLine({2, 0, 0, 0, 1.5}, 10, 1.0),
              "2/10 pictures, 3.5/s, 2 s left, 0 refused, 0 failed, 1.50 pictures under way");
}

TEST(ProgressTexts, EveryEndingIsCountedUnderOneWord) {
    Tally tally;
    for (const Ending ending :
         {Ending::Saved, Ending::AlreadyThere, Ending::InputRefused, Ending::OutputFailed,
          Ending::DiskFull, Ending::NotTriedFull, Ending::NotStarted, Ending::Saved})
        tally.count(ending);
    EXPECT_EQ(tally.saved, 2u);
    EXPECT_EQ(tally.skipped, 1u);
    EXPECT_EQ(tally.refused, 1u);
    EXPECT_EQ(tally.failed, 3u);
}

// The progress line only on a terminal, and gone at the end; the summary on a terminal or with
// --verbose, and never with --quiet.
TEST(ProgressDisplayLines, TheProgressLineOnATerminalTheSummaryWhenAsked) {
    const struct {
        const char* name;
        ProgressDisplay::Settings settings;
        const char* starts;
        const char* ends;
    } cases[] = {
        {"terminal",
         {.terminal = true},
         "a.jpg: done\n\r\033[K1/2 pictures, ",
         "\r\033[K2 pictures: 1 saved, 0 refused, 1 failed, 0.0 s\n"},
        {"terminal, quiet", {.terminal = true, .quiet = true}, "a.jpg: done\n", "a.jpg: done\n"},
        {"off a terminal", {}, "a.jpg: done\n", "a.jpg: done\n"},
        {"off a terminal, verbose",
         {.verbose = true},
         "a.jpg: done\n",
         "a.jpg: done\n2 pictures: 1 saved, 0 refused, 1 failed, 0.0 s\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        ProgressDisplay display(out, c.settings, 2);
        display.print("a.jpg: done\n");
        display.update({1, 0, 0, 0});
        display.finish({1, 0, 0, 1});
        const std::string text = out.str();
        EXPECT_TRUE(text.starts_with(c.starts)) << c.name << ": " << text;
        EXPECT_TRUE(text.ends_with(c.ends)) << c.name << ": " << text;
    }
    std::ostringstream single;
    ProgressDisplay one(single, {.terminal = true, .verbose = true}, 1);
    one.update({0, 0, 0, 0});
    one.finish({1, 0, 0, 0});
    EXPECT_EQ(single.str(), "");
}

// Redrawn at most ten times a second, however often it is asked.
TEST(ProgressDisplayLines, RedrawsAtMostTenTimesASecond) {
    std::ostringstream out;
    ProgressDisplay display(out, {.terminal = true, .quiet = false}, 1000);
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) {
        display.print("line\n");
        display.update({++done, 0, 0, 0});
    }
    const std::string text = out.str();
    std::size_t draws = 0;
    for (std::size_t at = text.find(" pictures, "); at != std::string::npos;
         at = text.find(" pictures, ", at + 1))
        ++draws;
    EXPECT_GE(draws, 1u);
    EXPECT_LE(draws, 4u);  // at 0, 0.1 and 0.2 s, and one for a slow clock
}

}  // namespace
}  // namespace imageproc::cli
