#pragma once

#include <cstdint>
#include <string_view>

namespace imageproc::cli {

// How many processors this process may use: those of its CPU affinity, fewer when its cgroup
// (v2) has a CPU quota. At least 1.
int usableProcessors();

// The processors a cgroup v2 cpu.max line allows ("150000 100000" gives 2, rounded up); 0 when
// it sets no quota ("max 100000") or cannot be read.
int processorsOfQuota(std::string_view cpuMax);

// The memory this process may use, in bytes: the machine's, less when its cgroup (v2) sets a
// memory.max. 0 when it cannot be told.
std::uint64_t usableMemory();

// The bytes a cgroup v2 memory.max line allows; 0 for "max" or what cannot be read.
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
// says the number asked for was more.
struct JobsAllowed {
    int jobs;
    bool bounded;
};
JobsAllowed jobsAllowed(int asked);

}  // namespace imageproc::cli
