#include "support/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: nothing fails.
std::atomic<std::size_t> failingSize{0};
std::atomic<int> refusals{0};

void* allocate(std::size_t size) noexcept {
    if (size != 0 && size == failingSize.load(std::memory_order_relaxed)) {
        refusals.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}

}  // namespace

namespace imageproc::testing {

FailedAllocations::FailedAllocations(std::size_t bytes) {
    refusals = 0;
    failingSize = bytes;
}

FailedAllocations::~FailedAllocations() {
    failingSize = 0;
}

int FailedAllocations::refused() const {
    return refusals.load();
}

}  // namespace imageproc::testing

void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
