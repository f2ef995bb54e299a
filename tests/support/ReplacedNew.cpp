#include "support/ReplacedNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<imageproc::testing::Refusal> refusal{nullptr};

void* allocate(std::size_t size) noexcept {
    const imageproc::testing::Refusal refuses = refusal.load(std::memory_order_relaxed);
    if (refuses != nullptr && refuses(size)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    if (void* block = allocate(size)) return block;
    throw std::bad_alloc();
}

}  // namespace

namespace imageproc::testing {

void refuseAllocations(Refusal refuses) {
    refusal.store(refuses);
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
