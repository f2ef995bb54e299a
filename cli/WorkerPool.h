#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/Worker.h"

namespace imageproc::cli {

// The workers of a batch, owned by the batch rather than by its threads: an input borrows one
// that no other input holds and gives it back when it ends, so that each keeps its buffers from
// input to input, and all are destroyed with the pool, after the threads have ended. A worker
// kept in a thread_local would have its destructor registered at the thread's first input, which
// takes memory: the C library ends the whole process when it cannot have it.
class WorkerPool {
public:
    // Room for most workers at once (the batch's jobs), taken now: giving one back never fails.
    explicit WorkerPool(std::size_t most);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A worker held until this is destroyed.
    class Borrowed {
    public:
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        ~Borrowed();
        Worker& operator*() const { return *worker_; }

    private:
        friend class WorkerPool;
        Borrowed(WorkerPool& pool, Worker& worker) : pool_(pool), worker_(&worker) {}
        WorkerPool& pool_;
        Worker* worker_;
    };

    // A free worker, or a new one when every one made is held. Throws std::bad_alloc when a new
    // one cannot be had.
    Borrowed borrow();

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> made_;
    std::vector<Worker*> free_;
};

}  // namespace imageproc::cli
