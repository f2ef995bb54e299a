// The parts of the batch front end on their own: the input list, the processors, the output
// names, the progress texts and the jobs that hand back their results in order.

#include <fcntl.h>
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
#include "cli/Inputs.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/Progress.h"

namespace imageproc::cli {
namespace {

// A pipe whose read end an InputList reads; the test writes into the other end.
struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(ends), 0); }
    ~Pipe() {
        closeWriting();
        ::close(ends[0]);
    }
    void write(const std::string& bytes) const {
        EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void closeWriting() {
        if (ends[1] >= 0) ::close(ends[1]);
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

// "name" for a path, "!where" for an entry with a problem.
std::vector<std::string> readAll(InputList& list) {
    std::vector<std::string> entries;
    std::size_t position = 0;
    while (std::optional<InputEntry> entry = list.next()) {
        EXPECT_EQ(entry->position, position++);
        entries.push_back(entry->problem.empty() ? entry->path : "!" + entry->path);
    }
    return entries;
}

struct ListCase {
    const char* name;
    std::vector<std::string> commandLine;
    std::string list;
    char separator;
    std::vector<std::string> entries;
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class InputListCases : public ::testing::TestWithParam<ListCase> {};

TEST_P(InputListCases, ReadsEveryEntryInOrder) {
    const ListCase& c = GetParam();
    Pipe pipe;
    std::thread writer([&] {  // a list longer than the pipe holds
        pipe.write(c.list);
        pipe.closeWriting();
    });
    InputList list(c.commandLine, pipe.ends[0], "list", c.separator);
    EXPECT_EQ(readAll(list), c.entries);
    writer.join();
    EXPECT_EQ(list.readError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, InputListCases,
    ::testing::Values(
        ListCase{"lines", {}, "a.jpg\nb c.gif\nd/e.bmp\n", '\n', {"a.jpg", "b c.gif", "d/e.bmp"}},
        ListCase{"no_line_break_at_the_end", {}, "a.jpg\nb.gif", '\n', {"a.jpg", "b.gif"}},
        ListCase{"command_line_first", {"x.bmp", "-"}, "a.jpg\n", '\n', {"x.bmp", "-", "a.jpg"}},
        ListCase{
            "empty_lines_are_entries", {}, "a\n\nb\n\n", '\n', {"a", "!list:2", "b", "!list:4"}},
        ListCase{"nul_separated", {}, std::string("a\nb\0c\0", 6), '\0', {"a\nb", "c"}},
        ListCase{"empty", {}, "", '\n', {}},
        ListCase{"name_too_long",
                 {},
                 "a\n" + std::string(kLongestName + 70000, 'x') + "\nb\n",
                 '\n',
                 {"a", "!list:2", "b"}},
        ListCase{"too_long_at_the_end",
                 {},
                 "a\n" + std::string(3 * kLongestName, 'x'),
                 '\n',
                 {"a", "!list:2"}}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry is there as soon as its line is: the list is read as it is needed, not first whole.
TEST(InputListReading, GivesAnEntryBeforeTheListEnds) {
    Pipe pipe;
    InputList list({}, pipe.ends[0], "-", '\n');
    pipe.write("first.jpg\n");
    const std::optional<InputEntry> first = list.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, "first.jpg");
    pipe.write("second.jpg\n");
    pipe.closeWriting();
    EXPECT_EQ(list.next()->path, "second.jpg");
    EXPECT_FALSE(list.next());
}

TEST(InputListReading, ReportsAListThatCannotBeRead) {
    const int folder = ::open("/", O_RDONLY);  // reading a folder fails with EISDIR
    InputList list({}, folder, "/", '\n');
    EXPECT_FALSE(list.next());
    EXPECT_EQ(list.readError(), "Cannot read /: Is a directory");
    ::close(folder);
}

TEST(InputListReading, KnowsItsTotalOnlyWithoutAList) {
    EXPECT_EQ(InputList({"a", "b"}, -1, "", '\n').knownTotal(), 2u);
    Pipe pipe;
    EXPECT_EQ(InputList({"a"}, pipe.ends[0], "-", '\n').knownTotal(), std::nullopt);
}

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

TEST(ProgressTexts, SummaryAndProgressLine) {
    EXPECT_EQ(summaryLine({198, 0, 2}, 3.14), "200 pictures: 198 saved, 2 refused, 3.1 s");
    EXPECT_EQ(summaryLine({100, 50, 0}, 0.04),
              "150 pictures: 100 saved, 50 skipped, 0 refused, 0.0 s");
    EXPECT_EQ(summaryLine({1, 0, 0}, 1), "1 picture: 1 saved, 0 refused, 1.0 s");
    EXPECT_EQ(progressLine({36, 0, 1}, 200, 1.0), "37/200 pictures, 37.0/s, 4 s left, 1 failed");
    EXPECT_EQ(progressLine({10, 0, 0}, 1000, 1.0),
              "10/1000 pictures, 10.0/s, 1 min 39 s left, 0 failed");
    EXPECT_EQ(progressLine({5, 0, 0}, std::nullopt, 2.0), "5 pictures, 2.5/s, 0 failed");
    EXPECT_EQ(progressLine({0, 0, 0}, 9, 0.0), "0/9 pictures, 0.0/s, 0 failed");
}

// Not on a terminal, and on one with --quiet: no progress line, and only a batch ends in a
// summary.
TEST(ProgressDisplayLines, OffATerminalOnlyTheSummary) {
    for (const bool quiet : {false, true}) {
        std::ostringstream out;
        ProgressDisplay display(out, {.terminal = !quiet, .quiet = quiet}, 2);
        display.print("a.jpg: done\n");
        display.update({1, 0, 0});
        display.finish({1, 0, 1});
        const std::string text = out.str();
        if (quiet) {
            EXPECT_EQ(text, "a.jpg: done\n");
        } else {
            EXPECT_TRUE(text.starts_with("a.jpg: done\n\r\033[K1/2 pictures, ")) << text;
            EXPECT_TRUE(text.ends_with("\r\033[K2 pictures: 1 saved, 1 refused, 0.0 s\n")) << text;
        }
    }
    std::ostringstream out;
    ProgressDisplay off(out, {.terminal = false, .quiet = false}, 3);
    off.update({1, 0, 0});
    off.finish({3, 0, 0});
    EXPECT_EQ(out.str(), "3 pictures: 3 saved, 0 refused, 0.0 s\n");
    std::ostringstream single;
    ProgressDisplay one(single, {.terminal = true, .quiet = false}, 1);
    one.update({0, 0, 0});
    one.finish({1, 0, 0});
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
        display.update({++done, 0, 0});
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
    return {JobResult::Kind::Saved, text};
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
        EXPECT_EQ(jobs.take(std::chrono::milliseconds(0))->kind, JobResult::Kind::Cancelled);
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace imageproc::cli
