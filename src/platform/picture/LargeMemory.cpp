#include "platform/picture/LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

#include "platform/Descriptor.h"

namespace imageproc::large_memory {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(IMAGEPROC_SANITIZE)
constexpr bool kMapped = false;
#else
constexpr bool kMapped = true;
#endif

std::atomic<bool> hugePagesAsked{true};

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

// What a block with a small tail maps: from the start of its first huge page to its end.
std::size_t mappedLengthWithTail(std::size_t bytes, std::size_t head) {
    return std::max(roundUp(detail::headOffset(head) + bytes, 4096), detail::hugeStretch(head));
}

// Maps length bytes that start on a huge page boundary and asks for huge pages over the first
// hugeBytes of them; nullptr when the memory cannot be had.
unsigned char* mapAligned(std::size_t length, std::size_t hugeBytes) {
    // Map a huge page more than needed, then give back what lies before the first 2 MB boundary
    // and after the block, so that the block starts on one.
    const std::size_t reach = length + kHugePage;
    void* area = detail::mapCall()(reach);
    if (area == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start) ::munmap(area, aligned - start);
    const std::uintptr_t end = aligned + length;
    if (start + reach > end) ::munmap(reinterpret_cast<void*>(end), start + reach - end);
    // Where huge pages are off, this asks nothing and the block is an ordinary one.
    if (hugeBytes > 0 && hugePagesAsked.load(std::memory_order_relaxed))
        ::madvise(reinterpret_cast<void*>(aligned), hugeBytes, MADV_HUGEPAGE);
    return reinterpret_cast<unsigned char*>(aligned);
}

// A shared mapping of an unnamed temporary file of that length, whose descriptor is closed at
// once (the mapping keeps the file); nullptr where none can be made.
void* mapTemporaryFile(std::size_t length) {
    int error = 0;
    const Descriptor file = unnamedTemporaryFile(error);
    if (!file.valid() || ::ftruncate(file.get(), static_cast<off_t>(length)) != 0) return nullptr;
    void* area = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
    return area == MAP_FAILED ? nullptr : area;
}

}  // namespace

std::size_t detail::hugeStretch(std::size_t bytes) {
    const std::size_t whole = bytes / kHugePage * kHugePage;
    const std::size_t tail = bytes - whole;
    return tail >= kHugePage / 4 * 3 ? whole + kHugePage : whole;
}

std::size_t detail::headOffset(std::size_t head) {
    const std::size_t stretch = hugeStretch(head);
    // Rounded up, so that the tail never starts inside a huge page.
    return stretch >= head ? roundUp(stretch - head, __STDCPP_DEFAULT_NEW_ALIGNMENT__) : 0;
}

detail::MapCall& detail::mapCall() {
    static MapCall call = systemMap;
    return call;
}

void askForHugePages(bool ask) noexcept {
    hugePagesAsked.store(ask, std::memory_order_relaxed);
}

std::size_t roomFor(std::size_t bytes) {
    return std::max(bytes, detail::hugeStretch(bytes));
}

std::size_t& detail::spillBudget() {
    static std::size_t budget = std::size_t{256} << 20;
    return budget;
}

void* allocate(std::size_t bytes) noexcept {
    if (!mapped(bytes)) return ::operator new(bytes, std::nothrow);
    if (bytes >= detail::spillBudget()) {
        if (void* spilled = mapTemporaryFile(mappedLength(bytes))) return spilled;
    }
    return mapAligned(mappedLength(bytes), detail::hugeStretch(bytes));
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (!mapped(bytes)) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, mappedLength(bytes));
}

void* allocateWithSmallTail(std::size_t bytes, std::size_t head) noexcept {
    if (!mapped(head)) return ::operator new(bytes, std::nothrow);
    unsigned char* area = mapAligned(mappedLengthWithTail(bytes, head), detail::hugeStretch(head));
    return area ? area + detail::headOffset(head) : nullptr;
}

void releaseWithSmallTail(void* block, std::size_t bytes, std::size_t head) noexcept {
    if (!block) return;
    if (!mapped(head)) {
        ::operator delete(block);
        return;
    }
    ::munmap(static_cast<unsigned char*>(block) - detail::headOffset(head),
             mappedLengthWithTail(bytes, head));
}

}  // namespace imageproc::large_memory
