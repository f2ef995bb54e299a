// The parts of the batch front end on their own: the output names, the arguments and the jobs
// that hand back their results in order (the progress texts: ProgressTest.cpp; the processors
// and memory: ProcessorsTest.cpp).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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
#include "cli/Progress.h"

namespace imageproc::cli {
namespace {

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

// Kept folders: the path below the base (or as given) under the output folder, with the format's
// extension; a name that would climb out of the output folder has no place there.
TEST(OutputNames, KeptFoldersStayBelowTheOutputFolder) {
    const struct {
        const char* base;
        const char* input;
        const char* path;  // empty: refused
        const char* refusal;
    } cases[] = {
        {"", "DCIM/100CANON/IMG_0001.JPG", "out/DCIM/100CANON/IMG_0001.png", ""},
        {"", "./DCIM/./101CANON//IMG_0001.JPG", "out/DCIM/101CANON/IMG_0001.png", ""},
        {"", "a.b.jpg", "out/a.b.png", ""},
        {"", "with space/a\nb\xff.gif", "out/with space/a\nb\xff.png", ""},
        {"", "../up.jpg", "", "a name through '..' would climb out of the output folder"},
        {"", "a/../../up.jpg", "", "a name through '..' would climb out of the output folder"},
        {"", "a/../b.jpg", "", "a name through '..' would climb out of the output folder"},
        {"", "/media/card/x.jpg", "", "an absolute name would climb out of the output folder"},
        {"", "dir/", "", "names a folder, not a picture"},
        {"card", "card/DCIM/100CANON/IMG_0001.JPG", "out/DCIM/100CANON/IMG_0001.png", ""},
        {"card/", "./card/x.jpg", "out/x.png", ""},
        {"/media/card", "/media/card/DCIM/x.jpg", "out/DCIM/x.png", ""},
        {"card", "card/DCIM/../x.jpg", "out/x.png", ""},
        {"card", "card/../x.jpg", "", "not below the --base folder"},
        {"card", "cards/x.jpg", "", "not below the --base folder"},
        {"card", "x.jpg", "", "not below the --base folder"},
        {"/media/card", "/media/x.jpg", "", "not below the --base folder"},
        {"card", "card", "", "names a folder, not a picture"},
    };
    for (const auto& c : cases) {
        const PlaceBelow place = outputPathBelow("out", c.base, c.input, OutputFormat::Png);
        EXPECT_EQ(place.path, c.path) << c.base << " " << c.input;
        EXPECT_TRUE(place.refusal.starts_with(c.refusal))
            << c.base << " " << c.input << ": " << place.refusal;
        EXPECT_EQ(place.refusal.empty(), *c.refusal == '\0') << c.input;
    }
    // A relative input against an absolute base, and the other way round: both made absolute.
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(outputPathBelow("out", here, "sub/x.jpg", OutputFormat::Bmp).path, "out/sub/x.bmp");
    EXPECT_EQ(outputPathBelow("out", "sub", here + "/sub/y/x.jpg", OutputFormat::Bmp).path,
              "out/y/x.bmp");
}

// With kept folders, the same name in two folders is two outputs; the same path with two
// extensions, or spelt two ways, is still one, and caught before anything is read.
TEST(BatchArguments, KeptFoldersAndTheirCollisions) {
    const Arguments apart =
        parseArguments({"DCIM/100CANON/IMG_0001.JPG", "DCIM/101CANON/IMG_0001.JPG", "--output-dir",
                        "out", "--parents", "smooth"});
    ASSERT_EQ(apart.error, "");
    EXPECT_TRUE(apart.parents);
    EXPECT_EQ(outputPaths(apart), (std::vector<std::string>{"out/DCIM/100CANON/IMG_0001.bmp",
                                                            "out/DCIM/101CANON/IMG_0001.bmp"}));
    const Arguments based =
        parseArguments({"card/a/x.png", "--base", "card", "--output-dir", "out", "--format=png"});
    ASSERT_EQ(based.error, "");
    EXPECT_EQ(outputPaths(based), std::vector<std::string>{"out/a/x.png"});
    EXPECT_EQ(parseArguments({"a/x.jpg", "./a/x.png", "--output-dir", "o", "--parents"}).error,
              "two inputs would both be saved as o/a/x.bmp");
    // Flat, as before: the folders are not kept.
    EXPECT_EQ(parseArguments({"a/x.jpg", "b/x.jpg", "--output-dir", "o"}).error,
              "two inputs would both be saved as o/x.bmp");
    // A name refused has no output to collide with; it is refused when its turn comes.
    EXPECT_EQ(parseArguments({"../x.jpg", "../y/x.jpg", "--output-dir", "o", "--parents"}).error,
              "");
    EXPECT_EQ(parseArguments({"x.jpg", "--parents", "-o", "y.bmp"}).error,
              "--parents needs --output-dir");
    EXPECT_EQ(parseArguments({"x.jpg", "--base", "b", "-o", "y.bmp"}).error,
              "--base needs --output-dir");
    EXPECT_EQ(parseArguments({"x.jpg", "--output-dir", "o", "--base"}).error,
              "--base needs a value");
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
