#pragma once

#include <cstddef>

namespace imageproc::large_memory {

// Memory for a picture-sized block (a pixel buffer, the pixel store). Where the system has
// transparent huge pages, the block's whole 2 MB stretches are asked for as huge pages: a fresh
// block is then touched with one page fault per 2 MB instead of 512, which is most of what a
// one-picture process spends in the kernel. The tail that fills no whole 2 MB stays in small
// pages, so the block takes no more memory than it needs. Small blocks, and every block in a
// sanitizer build (whose checks need the ordinary allocator), come from operator new.
//
// Returns nullptr when the memory cannot be had. The memory is not initialised.
void* allocate(std::size_t bytes) noexcept;

// Frees a block from allocate(bytes), given the same size.
void release(void* block, std::size_t bytes) noexcept;

namespace detail {

// The mapping of a block's pages, which tests replace to see memory run out; mmap's own
// arguments and MAP_FAILED on failure.
using MapCall = void* (*)(std::size_t length);
MapCall& mapCall();

}  // namespace detail

}  // namespace imageproc::large_memory
