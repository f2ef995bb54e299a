#include "cli/Jobs.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

#include "cli/Interrupt.h"
#include "cli/Report.h"

namespace imageproc::cli {

OrderedJobs::OrderedJobs(int mostThreads)
    : mostThreads_(static_cast<std::size_t>(std::max(mostThreads, 1))) {}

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

bool OrderedJobs::startThreadIfNeeded() {
    if (idle_ >= waiting_.size() || threads_.size() >= mostThreads_) return true;
    const InterruptBlocked blocked;  // inherited by the thread
    // A thread that cannot be had (its stack is address space too) leaves fewer jobs.
    try {
        threads_.reserve(threads_.size() + 1);
        threads_.emplace_back([this] { serve(); });
        ++idle_;  // until it takes its first work
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return !threads_.empty();
}

void OrderedJobs::give(Work work) {
    {
        const std::lock_guard lock(mutex_);
        slots_.emplace_back();
        try {
            waiting_.push_back({first_ + slots_.size() - 1, std::move(work)});
        } catch (...) {
            slots_.pop_back();
            throw;
        }
        if (!startThreadIfNeeded()) {
            // With no thread at all, the work runs on the caller's thread as it is given.
            Waiting alone = std::move(waiting_.back());
            waiting_.pop_back();
            slots_.back() = {true, run(alone.work)};
            return;
        }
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
        slots_[waiting.index - first_] = {true, {Ending::NotStarted, {}}};
    waiting_.clear();
    resultReady_.notify_all();
}

// The work reports its own problems with the file they concern; this is the last guard. Memory
// that ran out is told in the line set aside for it, and so is a reason whose line could not be
// made (its memory, too, ran out).
JobResult OrderedJobs::run(const Work& work) {
    try {
        try {
            return work();
        } catch (const std::bad_alloc&) {
            return {Ending::OutputFailed, {}, true};
        } catch (const std::exception& error) {
            return {Ending::OutputFailed, programLine(error.what())};
        }
    } catch (...) {
        return {Ending::OutputFailed, {}, true};
    }
}

void OrderedJobs::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workGiven_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        --idle_;
        lock.unlock();
        JobResult result = run(next.work);
        lock.lock();
        slots_[next.index - first_] = {true, std::move(result)};
        ++idle_;
        resultReady_.notify_all();
    }
}

}  // namespace imageproc::cli
