#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/Ending.h"

namespace imageproc::cli {

// What one input left: how it ended and its lines for standard error; memoryLost when its memory
// ran out and its lines could not even be made, for the batch to say so in the line set aside;
// madeNew when it saved an output where there was no file before; madeFolders, the highest of
// the output's folders that it found missing and made, or tried to.
struct JobResult {
    Ending ending = Ending::OutputFailed;
    std::string lines;
    bool memoryLost = false;
    bool madeNew = false;
    std::string madeFolders{};
};

// Runs work on threads of its own and hands the results back in the order the work was given,
// whatever order it finishes in. A thread is started only when work waits and every thread
// started is busy, up to a most, so there are never more threads than work in hand. The caller
// bounds what is in hand (given and not yet taken back) through inHand(), so the memory grows
// with the threads, not with the batch.
class OrderedJobs {
public:
    using Work = std::function<JobResult()>;

    explicit OrderedJobs(int mostThreads);
    ~OrderedJobs();  // waits for the work that runs, drops the rest
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    void give(Work work);
    // A result known without work, kept in its place in the order.
    void giveDone(JobResult result);

    // The next result in order when it is ready, waiting at most timeout for it.
    std::optional<JobResult> take(std::chrono::milliseconds timeout);

    std::size_t inHand() const;

    // Work not yet started is not started: its results come back as NotStarted.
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

    // Under the lock: starts one more thread when the waiting work has no idle one. False when
    // none could be started and none runs, so that the caller runs the work itself.
    bool startThreadIfNeeded();
    void serve();
    static JobResult run(const Work& work);

    const std::size_t mostThreads_;
    mutable std::mutex mutex_;
    std::condition_variable workGiven_;
    std::condition_variable resultReady_;
    std::deque<Slot> slots_;  // from index first_ on
    std::size_t first_ = 0;
    std::deque<Waiting> waiting_;
    std::size_t idle_ = 0;  // threads started and not running work
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace imageproc::cli
