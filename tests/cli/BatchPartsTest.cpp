// The parts of the batch front end on their own: the processors, the output names, the arguments
// and the jobs that hand back their results in order (the progress texts: ProgressTest.cpp).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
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
    } limits[] = {{"max", 0},
                  {"max\n", 0},
                  {"536870912\n", 536870912},
                  {"1073741824", 1u << 30},
                  {"", 0},
                  {"12k", 0},
                  // v1's "no limit" is a number near 2^63
                  {"9223372036854771712\n", 0},
                  {"9223372036854775807", 0}};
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

// Files laid out under a folder of the test's as each cgroup version lays them under /.
class CgroupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("imageproc-cgroup-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    CgroupLimits limits() const { return cgroupLimits(root_.string()); }
    std::filesystem::path root_;
};

constexpr std::uint64_t kMiB128 = 128ull << 20;

TEST_F(CgroupFiles, Version2TakesTheSmallestLimitUpToTheRoot) {
    write("proc/self/cgroup", "0::/kubepods/pod1\n");
    write("sys/fs/cgroup/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/kubepods/cpu.max", "400000 100000\n");
    write("sys/fs/cgroup/kubepods/pod1/cpu.max", "200000 100000\n");
    write("sys/fs/cgroup/kubepods/memory.max", "134217728\n");
    write("sys/fs/cgroup/kubepods/pod1/memory.max", "max\n");
    const CgroupLimits got = limits();
    EXPECT_EQ(got.processors, 2);
    EXPECT_EQ(got.memory, kMiB128);
}

TEST_F(CgroupFiles, Version1InTheUsualLayout) {
    write("proc/self/cgroup",
          "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n");
    write("sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n");
    write("sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/cpu/docker/abc/cpu.cfs_quota_us", "150000\n");
    write("sys/fs/cgroup/cpu/docker/abc/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
    write("sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "134217728\n");
    const CgroupLimits got = limits();
    EXPECT_EQ(got.processors, 2);
    EXPECT_EQ(got.memory, kMiB128);
}

// In a container the hierarchy's own folder of the cgroup is mounted where the root would be:
// mountinfo says so, and the usual layout (here with other limits) is not read.
TEST_F(CgroupFiles, Version1WhereMountinfoMountsIt) {
    write("proc/self/cgroup", "9:memory:/docker/abc\n4:cpuacct,cpu:/docker/abc\n");
    write("proc/self/mountinfo",
          "25 1 0:22 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
          "30 25 0:26 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:12 - cgroup cgroup "
          "rw,cpuacct,cpu\n"
          "31 25 0:27 /docker/abc /sys/fs/cgroup/memory rw,nosuid shared:13 - cgroup cgroup "
          "rw,memory\n");
    write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "300000\n");
    write("sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/memory/memory.limit_in_bytes", "134217728\n");
    write("sys/fs/cgroup/cpu/docker/abc/cpu.cfs_quota_us", "100000\n");
    write("sys/fs/cgroup/cpu/docker/abc/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "1048576\n");
    const CgroupLimits got = limits();
    EXPECT_EQ(got.processors, 3);
    EXPECT_EQ(got.memory, kMiB128);
}

TEST_F(CgroupFiles, NoLimitsInEitherVersion) {
    write("proc/self/cgroup", "4:cpu,cpuacct:/\n9:memory:/\n0::/\n");
    write("sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n");
    write("sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n");
    write("sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
    write("sys/fs/cgroup/cpu.max", "max 100000\n");
    write("sys/fs/cgroup/memory.max", "max\n");
    const CgroupLimits got = limits();
    EXPECT_EQ(got.processors, 0);
    EXPECT_EQ(got.memory, 0u);
    std::filesystem::remove_all(root_);
    EXPECT_EQ(limits().processors, 0);  // nothing to read
}

// The warning that --jobs was lowered names what lowered it.
TEST(Processors, TheBoundNamesItsLimit) {
    constexpr std::uint64_t MiB = 1 << 20;
    const struct {
        int asked, processors;
        std::uint64_t memory;
        int jobs;
        bool bounded;
        const char* running;
    } cases[] = {
        {64, 2, 128 * MiB, 4, true, "running 4, as many as 128 MiB of memory allows"},
        {64, 2, 64 * 1024 * MiB, 8, true, "running 8, as many as its 2 processors allow"},
        {64, 1, 0, 4, true, "running 4, as many as its 1 processor allows"},
        {6, 2, 64 * 1024 * MiB, 6, false, ""},
        {0, 4, 64 * MiB, 2, false, ""},  // the default, lowered without a word
    };
    for (const auto& c : cases) {
        const JobsAllowed allowed = jobsAllowed(c.asked, c.processors, c.memory);
        EXPECT_EQ(allowed.jobs, c.jobs) << c.asked << " " << c.processors;
        EXPECT_EQ(allowed.bounded, c.bounded) << c.asked << " " << c.processors;
        if (c.bounded) {
            EXPECT_EQ(runningWithin(allowed), c.running);
        }
    }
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
