#include "platform/picture/LargeMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace imageproc::large_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(IMAGEPROC_SANITIZE)
constexpr bool kMapped = false;
#else
constexpr bool kMapped = true;
#endif

bool mapped(std::size_t bytes) {
    return kMapped && bytes >= kHugePage;
}

std::size_t roundUp(std::size_t value, std::size_t to) {
    return (value + to - 1) / to * to;
}

// What the block's mapping covers: its pages, or its whole huge pages when the last is one.
std::size_t mappedLength(std::size_t bytes) {
    return std::max(roundUp(bytes, 4096), detail::hugeStretch(bytes));
}

void* systemMap(std::size_t length) {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

}  // namespace

std::size_t detail::hugeStretch(std::size_t bytes) {
    const std::size_t whole = bytes / kHugePage * kHugePage;
    const std::size_t tail = bytes - whole;
    return tail >= kHugePage / 4 * 3 ? whole + kHugePage : whole;
}

detail::MapCall& detail::mapCall() {
    static MapCall call = systemMap;
    return call;
}

void* allocate(std::size_t bytes) noexcept {
    if (!mapped(bytes)) return ::operator new(bytes, std::nothrow);
    // Map a huge page more than needed, then give back what lies before the first 2 MB boundary
    // and after the block, so that the block starts on one.
    const std::size_t length = mappedLength(bytes);
    const std::size_t reach = length + kHugePage;
    void* area = detail::mapCall()(reach);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) ::munmap(area, aligned - start);
    const std::uintptr_t end = aligned + length;
    if (start + reach > end) ::munmap(reinterpret_cast<void*>(end), start + reach - end);
    // Where huge pages are off, this asks nothing and the block is an ordinary one.
    ::madvise(reinterpret_cast<void*>(aligned), detail::hugeStretch(bytes), MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (!mapped(bytes)) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, mappedLength(bytes));
}

}  // namespace imageproc::large_memory
