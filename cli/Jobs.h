#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace imageproc::cli {

// How many processors this process may use: those of its CPU affinity, fewer when its cgroup
// (v2) has a CPU quota. At least 1.
int usableProcessors();

// The processors a cgroup v2 cpu.max line allows ("150000 100000" gives 2, rounded up); 0 when
// it sets no quota ("max 100000") or cannot be read.
int processorsOfQuota(std::string_view cpuMax);

// What one input left: its exit status and its lines for standard error.
struct JobResult {
    enum class Kind { Saved, Skipped, Refused, Cancelled };
    Kind kind = Kind::Refused;
    std::string lines;
};

// Runs work on a fixed number of threads and hands the results back in the order the work was
// given, whatever order it finishes in. The caller bounds what is in hand (given and not yet
// taken back) through inHand(), so the memory grows with the threads, not with the batch.
class OrderedJobs {
public:
    using Work = std::function<JobResult()>;

    explicit OrderedJobs(int threads);
    ~OrderedJobs();  // waits for the work that runs, drops the rest
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    void give(Work work);
    // A result known without work, kept in its place in the order.
    void giveDone(JobResult result);

    // The next result in order when it is ready, waiting at most timeout for it.
    std::optional<JobResult> take(std::chrono::milliseconds timeout);

    std::size_t inHand() const;

    // Work not yet started is not started: its results come back as Cancelled.
    void cancelWaiting();

private:
    struct Slot {
        bool done = false;
        JobResult result;
    };
    struct Waiting {
        std::size_t index;
        Work work;
    };

    void serve();
    static JobResult run(const Work& work);

    mutable std::mutex mutex_;
    std::condition_variable workGiven_;
    std::condition_variable resultReady_;
    std::deque<Slot> slots_;  // from index first_ on
    std::size_t first_ = 0;
    std::deque<Waiting> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace imageproc::cli
