#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/Random.h"
#include "platform/picture/LargeMemory.h"
#include "platform/picture/PixelBuffer.h"
#include "state/ImgMod.h"

namespace imageproc {

// What lives for one program start: the shared variables, zero-filled, the program-wide random
// sequence at its start, and the memory Open Image reads and decodes a picture into. Allocate it
// once (the store is about 3.8 MB) with std::make_unique<Session>().
struct Session {
    // The store in memory a picture's pages are quick to touch in (see large_memory).
    static void* operator new(std::size_t bytes) {
        void* block = large_memory::allocate(bytes);
        if (!block) throw std::bad_alloc();
        return block;
    }
    static void operator delete(void* block, std::size_t bytes) noexcept {
        large_memory::release(block, bytes);
    }

    ImgMod imgMod{};
    Random random;
    // The decoded picture before Picture1 takes it by exchange; afterwards the former picture's
    // memory, which the next Open Image reuses.
    PixelBuffer spare;
    // The last picture file's bytes, kept for their memory while they are few.
    std::vector<std::uint8_t> fileBytes;

    // Once a picture is decoded its file is no longer needed. An uncompressed one is nearly as
    // large as its pixels, and kept it would take that much again through the filter run and
    // the save; a compressed one is kept for the next picture to reuse.
    void releaseLargeFileBytes() {
        constexpr std::size_t kKept = 512 * 1024;
        if (fileBytes.capacity() > kKept) std::vector<std::uint8_t>().swap(fileBytes);
    }

    // As at a program start again, keeping the memory: ImgMod zero-filled and the random
    // sequence at its start. What the buffers hold is never read before it is written.
    void restart() {
        static_assert(std::is_trivially_copyable_v<ImgMod>);
        std::memset(static_cast<void*>(&imgMod), 0, sizeof imgMod);
        random = Random();
    }
};

}  // namespace imageproc
