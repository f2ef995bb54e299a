#include "python/ResultMemory.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>

namespace imageproc::python {

namespace {

// Each block starts with its size, in the 64 bytes before the array's first byte.
constexpr std::size_t kHeader = 64;

std::size_t& sizeOf(void* block) {
    return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(block) - kHeader);
}

// Plain data behind a mutex, never destroyed: arrays may outlive the module's statics at exit.
struct Kept {
    std::mutex mutex;
    std::array<void*, ResultMemory::kKeptBlocks> blocks{};
    std::size_t count = 0;
    std::size_t bytes = 0;
};

Kept& kept() {
    static Kept* const held = new Kept;
    return *held;
}

void release(void* block) {
    std::free(static_cast<unsigned char*>(block) - kHeader);
}

}  // namespace

void* ResultMemory::take(std::size_t bytes) {
    bytes = std::max<std::size_t>(bytes, 1);
    {
        Kept& k = kept();
        const std::lock_guard lock(k.mutex);
        // The smallest kept block that holds the result, if it is not more than twice its size.
        std::size_t best = k.count;
        for (std::size_t i = 0; i < k.count; ++i) {
            const std::size_t size = sizeOf(k.blocks[i]);
            if (size >= bytes && size / 2 <= bytes &&
                (best == k.count || size < sizeOf(k.blocks[best])))
                best = i;
        }
        if (best < k.count) {
            void* block = k.blocks[best];
            k.bytes -= sizeOf(block);
            k.blocks[best] = k.blocks[--k.count];
            return block;
        }
    }
    if (bytes > static_cast<std::size_t>(-1) - 2 * kHeader) return nullptr;
    const std::size_t rounded = (bytes + kHeader + 63) / 64 * 64;
    auto* memory = static_cast<unsigned char*>(std::aligned_alloc(64, rounded));
    if (!memory) return nullptr;
    void* block = memory + kHeader;
    sizeOf(block) = bytes;
    return block;
}

void ResultMemory::give(void* block) {
    if (!block) return;
    const std::size_t size = sizeOf(block);
    Kept& k = kept();
    {
        const std::lock_guard lock(k.mutex);
        if (size <= kKeptBytes) {
            // The oldest kept blocks make room for it.
            while (k.count > 0 && (k.count == kKeptBlocks || k.bytes + size > kKeptBytes)) {
                void* oldest = k.blocks[0];
                k.bytes -= sizeOf(oldest);
                std::copy(k.blocks.begin() + 1, k.blocks.begin() + k.count, k.blocks.begin());
                --k.count;
                release(oldest);
            }
            k.blocks[k.count++] = block;
            k.bytes += size;
            return;
        }
    }
    release(block);
}

}  // namespace imageproc::python
