// The processors and memory a batch may use: cgroup limits as each version lays out its files,
// and the bound on jobs with the warning that names it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/Processors.h"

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

// The limits read from files laid out under a folder of the test's as each cgroup version lays
// them under /.
TEST(Processors, CgroupLimitsOfEachLayout) {
    constexpr std::uint64_t MiB128 = 128ull << 20;
    const char* const v1NoLimit = "9223372036854771712\n";
    // In a container the hierarchy's own folder of the cgroup is mounted where the root would be.
    const char* const v1Mounts =
        "25 1 0:22 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
        "30 25 0:26 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:12 - cgroup cgroup "
        "rw,cpuacct,cpu\n"
        "31 25 0:27 /docker/abc /sys/fs/cgroup/memory rw,nosuid shared:13 - cgroup cgroup "
        "rw,memory\n";
    const struct {
        const char* layout;
        std::vector<std::pair<std::string, std::string>> files;
        int processors;
        std::uint64_t memory;
    } cases[] = {
        {"v2: the smallest limit up to the root",
         {{"proc/self/cgroup", "0::/kubepods/pod1\n"},
          {"sys/fs/cgroup/cpu.max", "max 100000\n"},
          {"sys/fs/cgroup/kubepods/cpu.max", "400000 100000\n"},
          {"sys/fs/cgroup/kubepods/pod1/cpu.max", "200000 100000\n"},
          {"sys/fs/cgroup/kubepods/memory.max", "134217728\n"},
          {"sys/fs/cgroup/kubepods/pod1/memory.max", "max\n"}},
         2,
         MiB128},
        {"v1 in the usual layout",
         {{"proc/self/cgroup",
           "12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n1:name=systemd:/docker/abc\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/cpu/docker/abc/cpu.cfs_quota_us", "150000\n"},
          {"sys/fs/cgroup/cpu/docker/abc/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", v1NoLimit},
          {"sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "134217728\n"}},
         2,
         MiB128},
        {"v1 where mountinfo mounts it, not the usual layout",
         {{"proc/self/cgroup", "9:memory:/docker/abc\n4:cpuacct,cpu:/docker/abc\n"},
          {"proc/self/mountinfo", v1Mounts},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "300000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "134217728\n"},
          {"sys/fs/cgroup/cpu/docker/abc/cpu.cfs_quota_us", "100000\n"},
          {"sys/fs/cgroup/cpu/docker/abc/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "1048576\n"}},
         3,
         MiB128},
        {"no limits in either version",
         {{"proc/self/cgroup", "4:cpu,cpuacct:/\n9:memory:/\n0::/\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", v1NoLimit},
          {"sys/fs/cgroup/cpu.max", "max 100000\n"},
          {"sys/fs/cgroup/memory.max", "max\n"}},
         0,
         0},
        {"nothing to read", {}, 0, 0},
    };
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("imageproc-cgroup-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        std::filesystem::remove_all(root);
        for (const auto& [path, text] : c.files) {
            std::filesystem::create_directories((root / path).parent_path());
            std::ofstream(root / path) << text;
        }
        const CgroupLimits limits = cgroupLimits(root.string());
        EXPECT_EQ(limits.processors, c.processors) << c.layout;
        EXPECT_EQ(limits.memory, c.memory) << c.layout;
    }
    std::filesystem::remove_all(root);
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

}  // namespace
}  // namespace imageproc::cli
