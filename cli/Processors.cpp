#include "cli/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace imageproc::cli {

namespace {

constexpr std::string_view kCgroupRoot = "/sys/fs/cgroup";

// The cgroup v2 folder of this process: the "0::/path" line of /proc/self/cgroup.
std::string cgroupFolder() {
    std::ifstream file("/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("0::")) return std::string(kCgroupRoot) + line.substr(3);
    }
    return {};
}

// The smallest limit that a file of the cgroups from this process's up to the root sets, as
// read reads its first line; 0 when none sets one.
template <typename Limit, typename Read>
Limit smallestCgroupLimit(std::string_view file, Read read) {
    std::string folder = cgroupFolder();
    Limit fewest = 0;
    while (!folder.empty()) {
        std::ifstream limits(folder + "/" + std::string(file));
        std::string line;
        if (std::getline(limits, line)) {
            const Limit allowed = read(line);
            if (allowed > 0 && (fewest == 0 || allowed < fewest)) fewest = allowed;
        }
        if (folder == kCgroupRoot) break;
        folder = folder.substr(0, folder.rfind('/'));
    }
    return fewest;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

}  // namespace

int processorsOfQuota(std::string_view cpuMax) {
    const auto blank = cpuMax.find(' ');
    if (blank == std::string_view::npos) return 0;
    const std::string_view quota = cpuMax.substr(0, blank);
    const std::string_view period = trimmed(cpuMax.substr(blank + 1));
    long long q = 0;
    long long p = 0;
    if (std::from_chars(quota.data(), quota.data() + quota.size(), q).ec != std::errc() ||
        std::from_chars(period.data(), period.data() + period.size(), p).ec != std::errc() ||
        q <= 0 || p <= 0)
        return 0;  // "max", or nothing we can read
    return static_cast<int>((q + p - 1) / p);
}

int usableProcessors() {
    int count = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    const int quota = smallestCgroupLimit<int>("cpu.max", processorsOfQuota);
    if (quota > 0 && quota < count) count = quota;
    return count > 0 ? count : 1;
}

std::uint64_t bytesOfMemoryMax(std::string_view memoryMax) {
    const std::string_view text = trimmed(memoryMax);
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size()) return 0;  // "max", or junk
    return bytes;
}

std::uint64_t usableMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) *
                                                           static_cast<std::uint64_t>(pageSize)
                                                     : 0;
    const std::uint64_t limit = smallestCgroupLimit<std::uint64_t>("memory.max", bytesOfMemoryMax);
    if (limit > 0 && (memory == 0 || limit < memory)) memory = limit;
    return memory;
}

int jobBound(int processors, std::uint64_t memory) {
    std::uint64_t bound = static_cast<std::uint64_t>(std::max(processors, 1)) * kJobsPerProcessor;
    if (memory > 0) bound = std::min(bound, memory / kMemoryPerJob);
    return static_cast<int>(std::max<std::uint64_t>(bound, 1));
}

JobsAllowed jobsAllowed(int asked) {
    const int processors = usableProcessors();
    const int bound = jobBound(processors, usableMemory());
    const int jobs = asked > 0 ? asked : processors;
    return jobs > bound ? JobsAllowed{bound, asked > 0} : JobsAllowed{jobs, false};
}

}  // namespace imageproc::cli
