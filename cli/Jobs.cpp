#include "cli/Jobs.h"

#include <sched.h>

#include <charconv>
#include <exception>
#include <fstream>
#include <system_error>

#include "cli/Interrupt.h"

namespace imageproc::cli {

namespace {

// The cgroup v2 folder of this process: the "0::/path" line of /proc/self/cgroup.
std::string cgroupFolder() {
    std::ifstream file("/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("0::")) return "/sys/fs/cgroup" + line.substr(3);
    }
    return {};
}

// The smallest quota on the way from this process's cgroup up to the root.
int quotaProcessors() {
    std::string folder = cgroupFolder();
    int fewest = 0;
    while (!folder.empty()) {
        std::ifstream file(folder + "/cpu.max");
        std::string line;
        if (std::getline(file, line)) {
            const int allowed = processorsOfQuota(line);
            if (allowed > 0 && (fewest == 0 || allowed < fewest)) fewest = allowed;
        }
        if (folder == "/sys/fs/cgroup") break;
        folder = folder.substr(0, folder.rfind('/'));
    }
    return fewest;
}

}  // namespace

int processorsOfQuota(std::string_view cpuMax) {
    const auto blank = cpuMax.find(' ');
    if (blank == std::string_view::npos) return 0;
    const std::string_view quota = cpuMax.substr(0, blank);
    std::string_view period = cpuMax.substr(blank + 1);
    while (!period.empty() && (period.back() == '\n' || period.back() == ' '))
        period.remove_suffix(1);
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
    if (const int quota = quotaProcessors(); quota > 0 && quota < count) count = quota;
    return count > 0 ? count : 1;
}

OrderedJobs::OrderedJobs(int threads) {
    const InterruptBlocked blocked;  // inherited by the threads
    // A thread that cannot be had (its stack is address space too) leaves fewer jobs; with none
    // at all, the work runs on the caller's thread as it is given.
    try {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
    }
}

OrderedJobs::~OrderedJobs() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    workGiven_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void OrderedJobs::give(Work work) {
    if (threads_.empty()) {
        giveDone(run(work));
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({first_ + slots_.size(), std::move(work)});
        slots_.emplace_back();
    }
    workGiven_.notify_one();
}

void OrderedJobs::giveDone(JobResult result) {
    const std::lock_guard lock(mutex_);
    slots_.push_back({true, std::move(result)});
}

std::optional<JobResult> OrderedJobs::take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    resultReady_.wait_for(lock, timeout, [this] { return !slots_.empty() && slots_.front().done; });
    if (slots_.empty() || !slots_.front().done) return std::nullopt;
    JobResult result = std::move(slots_.front().result);
    slots_.pop_front();
    ++first_;
    return result;
}

std::size_t OrderedJobs::inHand() const {
    const std::lock_guard lock(mutex_);
    return slots_.size();
}

void OrderedJobs::cancelWaiting() {
    const std::lock_guard lock(mutex_);
    for (const Waiting& waiting : waiting_)
        slots_[waiting.index - first_] = {true, {JobResult::Kind::Cancelled, {}}};
    waiting_.clear();
    resultReady_.notify_all();
}

JobResult OrderedJobs::run(const Work& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        return {JobResult::Kind::Refused, std::string("imageproc-cli: ") + error.what() + '\n'};
    }
}

void OrderedJobs::serve() {
    for (;;) {
        Waiting next;
        {
            std::unique_lock lock(mutex_);
            workGiven_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            next = std::move(waiting_.front());
            waiting_.pop_front();
        }
        JobResult result = run(next.work);
        {
            const std::lock_guard lock(mutex_);
            slots_[next.index - first_] = {true, std::move(result)};
        }
        resultReady_.notify_all();
    }
}

}  // namespace imageproc::cli
