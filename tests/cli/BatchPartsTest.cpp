// The parts of the batch front end on their own: the processors, the output names, the progress
// texts, the arguments and the jobs that hand back their results in order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/Processors.h"
#include "cli/Progress.h"

namespace imageproc::cli {
namespace {

TEST(Processors, FromACgroupQuota) {
    const struct {
        const char* line;
        int processors;
    } cases[] = {{"max 100000", 0},
                 {"max 100000\n", 0},
                 {"100000 100000", 1},
                 {"150000 100000\n", 2},
                 {"400000 100000", 4},
                 {"50000 100000", 1},
                 {"", 0},
                 {"junk", 0},
                 {"-1 100000", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(processorsOfQuota(c.line), c.processors) << c.line;
    const int usable = usableProcessors();
    EXPECT_GE(usable, 1);
    EXPECT_LE(usable, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

TEST(Processors, MemoryOfACgroupAndTheBoundOnJobs) {
    const struct {
        const char* line;
        std::uint64_t bytes;
    } limits[] = {{"max", 0}, {"max\n", 0}, {"536870912\n", 536870912}, {"1073741824", 1u << 30},
                  {"", 0},    {"12k", 0}};
    for (const auto& c : limits)
        EXPECT_EQ(bytesOfMemoryMax(c.line), c.bytes) << c.line;

    constexpr std::uint64_t MB = 1 << 20;
    const struct {
        int processors;
        std::uint64_t memory;
        int bound;
    } bounds[] = {
        {15, 0, 60},               // memory unknown: four a processor
        {15, 64 * 1024 * MB, 60},  // plenty of memory
        {15, 512 * MB, 16},        // a small machine: one a 32 MB
        {1, 512 * MB, 4},
        {2, 40 * MB, 1},  // less than two jobs' worth
        {2, 8 * MB, 1},   // never none
        {0, 0, 4},
    };
    for (const auto& c : bounds)
        EXPECT_EQ(jobBound(c.processors, c.memory), c.bound) << c.processors << " " << c.memory;
    EXPECT_GT(usableMemory(), 0u);
}

TEST(OutputNames, FormatsByExtensionAndName) {
    const struct {
        const char* path;
        std::optional<OutputFormat> format;
    } cases[] = {{"a.bmp", OutputFormat::Bmp},  {"a", OutputFormat::Bmp},
                 {"a.BMP", OutputFormat::Bmp},  {"d.x/a", OutputFormat::Bmp},
                 {"a.png", OutputFormat::Png},  {"a.Png", OutputFormat::Png},
                 {"a.jpg", OutputFormat::Jpeg}, {"a.JPEG", OutputFormat::Jpeg},
                 {"a.gif", std::nullopt},       {"a.tiff", std::nullopt},
                 {"a.jpg.txt", std::nullopt},   {".hidden", OutputFormat::Bmp}};
    for (const auto& c : cases)
        EXPECT_EQ(formatOfName(c.path), c.format) << c.path;
    EXPECT_EQ(formatNamed("JPEG"), OutputFormat::Jpeg);
    EXPECT_EQ(formatNamed("jpg"), OutputFormat::Jpeg);
    EXPECT_EQ(formatNamed("tiff"), std::nullopt);
    EXPECT_EQ(outputPathIn("out", "photos/a.b.jpg", OutputFormat::Png), "out/a.b.png");
    EXPECT_EQ(outputPathIn("out", "a", OutputFormat::Jpeg), "out/a.jpg");
}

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

// The options that exist besides the old ones, read as given; inputs in the order given however
// they are named.
TEST(BatchArguments, ReadAsGiven) {
    const Arguments a = parseArguments(
        {"a.jpg", "--input", "smooth", "b.gif", "-j4", "--shard", "2/5", "--output-dir", "out",
         "--format=JPEG", "--quality", "75", "-q", "--skip-existing", "--", "-odd.jpg", "sharpen"});
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(a.inputs, (std::vector<std::string>{"a.jpg", "smooth", "b.gif", "-odd.jpg"}));
    ASSERT_EQ(a.steps.size(), 1u);
    EXPECT_EQ(a.steps[0].name, "sharpen");
    EXPECT_EQ(a.jobs, 4);
    EXPECT_EQ(a.shardIndex, 2);
    EXPECT_EQ(a.shardCount, 5);
    EXPECT_EQ(a.format, OutputFormat::Jpeg);
    EXPECT_EQ(a.quality, 75);
    EXPECT_TRUE(a.quiet);
    EXPECT_TRUE(a.skipExisting);
    EXPECT_EQ(outputPaths(a)[0], "out/a.jpg");
}

TEST(BatchArguments, DefaultsAndTheOutputsFormatByItsName) {
    const Arguments a = parseArguments({"--inputs-from", "-", "--null", "--output-dir", "o"});
    ASSERT_EQ(a.error, "");
    EXPECT_TRUE(a.inputs.empty());
    EXPECT_EQ(a.inputsFrom, "-");
    EXPECT_TRUE(a.nullSeparated);
    EXPECT_EQ(a.jobs, 0);
    EXPECT_EQ(a.shardCount, 1);
    EXPECT_EQ(a.format, OutputFormat::Bmp);
    EXPECT_EQ(a.quality, 90);
    EXPECT_EQ(parseArguments({"a.bmp", "-o", "b.PNG"}).format, OutputFormat::Png);
    EXPECT_EQ(parseArguments({"a.bmp", "-o", "-", "--format", "png"}).format, OutputFormat::Png);
    EXPECT_EQ(parseArguments({"a.bmp", "--output=b.jpeg", "--jobs=2"}).jobs, 2);
}

JobResult saved(const std::string& text) {
    return {Ending::Saved, text};
}

// Work that finishes in the reverse of its order still comes back in order, with the results
// known without work in their places.
TEST(Jobs, ResultsComeBackInTheOrderGiven) {
    OrderedJobs jobs(4);
    for (int i = 0; i < 24; ++i) {
        if (i % 5 == 3) {
            jobs.giveDone(saved(std::to_string(i)));
            continue;
        }
        jobs.give([i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (24 - i) % 13));
            return saved(std::to_string(i));
        });
    }
    for (int i = 0; i < 24; ++i) {
        std::optional<JobResult> result;
        while (!(result = jobs.take(std::chrono::milliseconds(100)))) {
        }
        EXPECT_EQ(result->lines, std::to_string(i));
    }
    EXPECT_EQ(jobs.inHand(), 0u);
}

TEST(Jobs, RunsOnSeveralThreadsAtOnce) {
    OrderedJobs jobs(3);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    for (int i = 0; i < 3; ++i) {
        jobs.give([&] {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            // Wait, bounded, for the others to start too.
            for (int wait = 0; wait < 200 && most.load() < 3; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running;
            return saved("");
        });
    }
    for (int i = 0; i < 3; ++i) {
        while (!jobs.take(std::chrono::milliseconds(100))) {
        }
    }
    EXPECT_EQ(most.load(), 3);
}

// After Ctrl-C the work that runs finishes; what has not started comes back as Cancelled.
TEST(Jobs, CancelledWorkIsNotStarted) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    std::atomic<int> runs{0};
    OrderedJobs jobs(1);
    jobs.give([&] {
        started.set_value();
        released.wait();
        ++runs;
        return saved("first");
    });
    for (int i = 0; i < 5; ++i) {
        jobs.give([&] {
            ++runs;
            return saved("later");
        });
    }
    started.get_future().wait();
    jobs.cancelWaiting();
    release.set_value();
    std::optional<JobResult> first;
    while (!(first = jobs.take(std::chrono::milliseconds(100)))) {
    }
    EXPECT_EQ(first->lines, "first");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(jobs.take(std::chrono::milliseconds(0))->ending, Ending::NotStarted);
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace imageproc::cli
