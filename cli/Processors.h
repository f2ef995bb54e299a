#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace imageproc::cli {

// What the cgroups of this process allow; 0 where they set no limit.
struct CgroupLimits {
    int processors = 0;
    std::uint64_t memory = 0;
};

// The smallest limits of the cgroups of this process and those above them, as the files under
// root read ("" for this machine's; a test's folder laid out as / is): /proc/self/cgroup says
// where the process is, /proc/self/mountinfo where each hierarchy is mounted (else the usual
// /sys/fs/cgroup and /sys/fs/cgroup/<controller>). v2 gives cpu.max and memory.max, v1
// cpu.cfs_quota_us with cpu.cfs_period_us and memory.limit_in_bytes.
CgroupLimits cgroupLimits(const std::string& root);

// How many processors this process may use: those of its CPU affinity, fewer when its cgroup
// has a CPU quota. At least 1.
int usableProcessors();

// The processors a cgroup v2 cpu.max line allows ("150000 100000" gives 2, rounded up), or v1's
// cpu.cfs_quota_us and cpu.cfs_period_us joined by a blank; 0 when it sets no quota
// ("max 100000", "-1 100000") or cannot be read.
int processorsOfQuota(std::string_view cpuMax);

// The memory this process may use, in bytes: the machine's, less when its cgroup sets a limit.
// 0 when it cannot be told.
std::uint64_t usableMemory();

// The bytes a cgroup v2 memory.max or v1 memory.limit_in_bytes line allows; 0 for "max", for
// v1's "no limit" (a number near 2^63) or what cannot be read.
std::uint64_t bytesOfMemoryMax(std::string_view memoryMax);

// A job holds at most this much for an 800 x 800 picture (the store, the picture and its spare,
// the work surface, the file's bytes and the output's), with room to spare.
inline constexpr std::uint64_t kMemoryPerJob = 32ull << 20;

// More jobs than this per processor only wait for each other.
inline constexpr int kJobsPerProcessor = 4;

// The most jobs a batch runs at once, whatever --jobs asks: kJobsPerProcessor for every
// usable processor, and no more than kMemoryPerJob each of the usable memory (when it is
// known). At least 1.
int jobBound(int processors, std::uint64_t memory);

// The jobs a batch runs: those asked for (0: one a usable processor), within jobBound; bounded
// says the number asked for was more, and byMemory that the memory, not the processors, set the
// bound.
struct JobsAllowed {
    int jobs;
    bool bounded;
    bool byMemory;
    int processors;
    std::uint64_t memory;
};
JobsAllowed jobsAllowed(int asked, int processors, std::uint64_t memory);
JobsAllowed jobsAllowed(int asked);

// The end of the warning that --jobs was lowered: "running 2, as many as 128 MiB of memory
// allows" or "running 8, as many as its 2 processors allow".
std::string runningWithin(const JobsAllowed& allowed);

}  // namespace imageproc::cli
