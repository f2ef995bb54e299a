#pragma once

#include <cstddef>

// The memory of the module's small result arrays (of kKeptBytes at most). A result's block is kept
// when its array is gone, within a small budget, and the next result that fits takes it: its pages
// are already the process's, so the pixels are written without a page fault on each page, which on
// an 800 x 800 picture costs more than the filter (the C library gives a large block's pages back
// to the system when it is freed, and makes them again when they are next written).

namespace imageproc::python {

class ResultMemory {
public:
    // A block of at least `bytes`, 64-byte aligned; nullptr where memory cannot be had.
    static void* take(std::size_t bytes);
    // Gives back a block that take made.
    static void give(void* block);

    // Blocks kept at most, and their bytes at most: a few results of the size of an 800 x 800
    // picture, none of a large picture's.
    static constexpr std::size_t kKeptBlocks = 4;
    static constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
};

}  // namespace imageproc::python
