#include "cli/WorkerPool.h"

#include <utility>

namespace imageproc::cli {

WorkerPool::WorkerPool(std::size_t most) {
    made_.reserve(most);
    free_.reserve(most);
}

WorkerPool::Borrowed WorkerPool::borrow() {
    const std::lock_guard lock(mutex_);
    if (free_.empty()) {
        auto worker = std::make_unique<Worker>();
        // Past the room set aside (more inputs at once than were said), both lists grow here,
        // where a failure is only this input's.
        free_.reserve(made_.size() + 1);
        made_.push_back(std::move(worker));
        return {*this, *made_.back()};
    }
    Worker* worker = free_.back();
    free_.pop_back();
    return {*this, *worker};
}

WorkerPool::Borrowed::~Borrowed() {
    const std::lock_guard lock(pool_.mutex_);
    pool_.free_.push_back(worker_);
}

}  // namespace imageproc::cli
