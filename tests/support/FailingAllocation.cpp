#include "support/FailingAllocation.h"

#include <atomic>

#include "support/ReplacedNew.h"

namespace {

// 0: nothing fails.
std::atomic<std::size_t> failingSize{0};
std::atomic<int> refusals{0};

bool refusesTheFailingSize(std::size_t size) {
    if (size != 0 && size == failingSize.load(std::memory_order_relaxed)) {
        refusals.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

}  // namespace

namespace imageproc::testing {

FailedAllocations::FailedAllocations(std::size_t bytes) {
    refusals = 0;
    failingSize = bytes;
    refuseAllocations(refusesTheFailingSize);
}

FailedAllocations::~FailedAllocations() {
    failingSize = 0;
    refuseAllocations(nullptr);
}

int FailedAllocations::refused() const {
    return refusals.load();
}

}  // namespace imageproc::testing
