#include "cli/Processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace imageproc::cli {

namespace {

// The first line of a file; empty when there is none.
std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The smallest limit that the cgroups from folder up to top (the mount point of the hierarchy)
// set, as read reads the first lines of their files; 0 when none sets one.
template <typename Limit, typename Read>
Limit smallestLimit(std::string folder, const std::string& top, Read read) {
    Limit fewest = 0;
    while (folder.size() >= top.size()) {
        const Limit allowed = read(folder);
        if (allowed > 0 && (fewest == 0 || allowed < fewest)) fewest = allowed;
        if (folder.size() == top.size()) break;
        folder.erase(std::max(folder.rfind('/'), top.size()));
    }
    return fewest;
}

// A cgroup hierarchy mounted as /proc/self/mountinfo lists it: the folder of the hierarchy
// mounted (its root), where, and its type ("cgroup" or "cgroup2") and options (v1's name its
// controllers).
struct Mount {
    std::string root, point, type, options;
};

std::vector<Mount> cgroupMounts(const std::string& root) {
    std::vector<Mount> mounts;
    std::ifstream file(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string field, separator;
        Mount mount;
        fields >> field >> field >> field >> mount.root >> mount.point;
        while (fields >> separator && separator != "-") {
        }
        fields >> mount.type >> field >> mount.options;
        if (mount.type == "cgroup" || mount.type == "cgroup2") mounts.push_back(mount);
    }
    return mounts;
}

// Whether name is one of a comma-separated list.
bool listed(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = std::min(list.find(','), list.size());
        if (list.substr(0, comma) == name) return true;
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return false;
}

// The folder of the cgroup path in the hierarchy of controller ("" for v2) and its mount point,
// both under root: from mountinfo, else the usual layout.
std::pair<std::string, std::string> cgroupFolder(const std::string& root,
                                                 const std::vector<Mount>& mounts,
                                                 const std::string& controller,
                                                 const std::string& path) {
    for (const Mount& m : mounts) {
        if (controller.empty() ? m.type != "cgroup2"
                               : m.type != "cgroup" || !listed(m.options, controller))
            continue;
        const std::string top = root + (m.point == "/" ? "" : m.point);
        if (m.root == "/") return {top + path, top};
        if (path.starts_with(m.root) &&
            (path.size() == m.root.size() || path[m.root.size()] == '/'))
            return {top + path.substr(m.root.size()), top};
        return {top, top};
    }
    const std::string top = root + "/sys/fs/cgroup" + (controller.empty() ? "" : "/" + controller);
    return {top + (path == "/" ? "" : path), top};
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// v1 writes "no limit" as the largest page-aligned signed 64-bit number; nothing nearly as large
// is a real limit.
constexpr std::uint64_t kNoV1Limit = 1ull << 62;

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
    const int quota = cgroupLimits("").processors;
    if (quota > 0 && quota < count) count = quota;
    return count > 0 ? count : 1;
}

std::uint64_t bytesOfMemoryMax(std::string_view memoryMax) {
    const std::string_view text = trimmed(memoryMax);
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc() || end != text.data() + text.size()) return 0;  // "max", or junk
    return bytes >= kNoV1Limit ? 0 : bytes;
}

std::uint64_t usableMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) *
                                                           static_cast<std::uint64_t>(pageSize)
                                                     : 0;
    const std::uint64_t limit = cgroupLimits("").memory;
    if (limit > 0 && (memory == 0 || limit < memory)) memory = limit;
    return memory;
}

CgroupLimits cgroupLimits(const std::string& root) {
    const std::vector<Mount> mounts = cgroupMounts(root);
    std::ifstream file(root + "/proc/self/cgroup");
    std::string line;
    CgroupLimits limits;
    const auto smaller = [](auto& limit, auto allowed) {
        if (allowed > 0 && (limit == 0 || allowed < limit)) limit = allowed;
    };
    while (std::getline(file, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers.empty()) {  // v2: one hierarchy for all
            const auto [folder, top] = cgroupFolder(root, mounts, "", path);
            smaller(limits.processors, smallestLimit<int>(folder, top, [](const std::string& f) {
                        return processorsOfQuota(firstLine(f + "/cpu.max"));
                    }));
            smaller(limits.memory,
                    smallestLimit<std::uint64_t>(folder, top, [](const std::string& f) {
                        return bytesOfMemoryMax(firstLine(f + "/memory.max"));
                    }));
        }
        if (listed(controllers, "cpu")) {
            const auto [folder, top] = cgroupFolder(root, mounts, "cpu", path);
            smaller(limits.processors, smallestLimit<int>(folder, top, [](const std::string& f) {
                        return processorsOfQuota(firstLine(f + "/cpu.cfs_quota_us") + " " +
                                                 firstLine(f + "/cpu.cfs_period_us"));
                    }));
        }
        if (listed(controllers, "memory")) {
            const auto [folder, top] = cgroupFolder(root, mounts, "memory", path);
            smaller(limits.memory,
                    smallestLimit<std::uint64_t>(folder, top, [](const std::string& f) {
                        return bytesOfMemoryMax(firstLine(f + "/memory.limit_in_bytes"));
                    }));
        }
    }
    return limits;
}

int jobBound(int processors, std::uint64_t memory) {
    std::uint64_t bound = static_cast<std::uint64_t>(std::max(processors, 1)) * kJobsPerProcessor;
    if (memory > 0) bound = std::min(bound, memory / kMemoryPerJob);
    return static_cast<int>(std::max<std::uint64_t>(bound, 1));
}

JobsAllowed jobsAllowed(int asked, int processors, std::uint64_t memory) {
    const int bound = jobBound(processors, memory);
    const int jobs = asked > 0 ? asked : processors;
    const bool byMemory = bound < jobBound(processors, 0);
    return {std::min(jobs, bound), asked > 0 && jobs > bound, byMemory, processors, memory};
}

JobsAllowed jobsAllowed(int asked) {
    return jobsAllowed(asked, usableProcessors(), usableMemory());
}

std::string runningWithin(const JobsAllowed& allowed) {
    const std::string running = "running " + std::to_string(allowed.jobs) + ", as many as ";
    if (allowed.byMemory)
        return running + std::to_string(allowed.memory >> 20) + " MiB of memory allows";
    const int processors = std::max(allowed.processors, 1);
    return running + "its " + std::to_string(processors) +
           (processors == 1 ? " processor allows" : " processors allow");
}

}  // namespace imageproc::cli
