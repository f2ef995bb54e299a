#include "platform/LargeMemory.h"

#include <sys/mman.h>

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

void* systemMap(std::size_t length) {
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

}  // namespace

detail::MapCall& detail::mapCall() {
    static MapCall call = systemMap;
    return call;
}

void* allocate(std::size_t bytes) noexcept {
    if (!mapped(bytes)) return ::operator new(bytes, std::nothrow);
    // Map a huge page more than needed, then give back what lies before the first 2 MB boundary
    // and after the block, so that the block starts on one.
    const std::size_t length = roundUp(bytes, 4096);
    const std::size_t reach = length + kHugePage;
    void* area = detail::mapCall()(reach);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) ::munmap(area, aligned - start);
    const std::uintptr_t end = aligned + length;
    if (start + reach > end) ::munmap(reinterpret_cast<void*>(end), start + reach - end);
    // Only whole huge pages: a huge page over the tail would take up to 2 MB the block never
    // uses. Where huge pages are off, this asks nothing and the block is an ordinary one.
    const std::size_t whole = bytes / kHugePage * kHugePage;
    ::madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (!mapped(bytes)) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, roundUp(bytes, 4096));
}

}  // namespace imageproc::large_memory
