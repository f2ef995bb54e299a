#pragma once

#include <cstddef>

namespace imageproc::large_memory {

// Memory for a picture-sized block (a pixel buffer, the pixel store). Where the system has
// transparent huge pages, the block's whole 2 MB stretches are asked for as huge pages: a fresh
// block is then touched with one page fault per 2 MB instead of 512. Touching fresh small pages
// costs far more a megabyte than huge ones, and it is most of what a one-picture process spends
// in the kernel. A tail that fills at least three quarters of a huge
// page is given one too (the store, 3.7 MB, takes 4 MB); a smaller tail stays in small pages, so
// that no block takes more than half a megabyte beyond its size. Small blocks, and every block
// in a sanitizer build (whose checks need the ordinary allocator), come from operator new.
//
// A block of spillBudget() bytes or more (a whole picture of hundreds of megapixels that a format
// makes decode whole) is a mapping of an unnamed temporary file ($TMPDIR, else /tmp) instead,
// so that the system can write its pages out rather than run out of memory; memory where no such
// file can be had.
//
// Returns nullptr when the memory cannot be had. The memory is not initialised.
void* allocate(std::size_t bytes) noexcept;

// Frees a block from allocate(bytes), given the same size.
void release(void* block, std::size_t bytes) noexcept;

// What to allocate for a buffer of at least `bytes` that can use all the room it is given: where
// the tail of such a block would fill three quarters of a huge page, the whole huge page, so that
// a block of nearly 2 MB is one huge page rather than some 500 small ones.
std::size_t roomFor(std::size_t bytes);

// Memory for a picture-sized head followed by a few small fields that every use of the block
// writes, even one that never touches the head (the pixel store and the variables after it).
// The head's pages are laid out as allocate(head) lays them out, but the block is placed so that
// the huge pages end where the head does: the tail lies in small pages of its own, and writing
// it brings in a few kilobytes rather than the huge page around the head's last megabytes. At
// most the head's last 15 bytes share the tail's small page. Returns nullptr when the memory
// cannot be had; the memory is not initialised.
void* allocateWithSmallTail(std::size_t bytes, std::size_t head) noexcept;

// Frees a block from allocateWithSmallTail(bytes, head), given the same sizes.
void releaseWithSmallTail(void* block, std::size_t bytes, std::size_t head) noexcept;

// Whether blocks mapped from now on ask for huge pages; they do unless a process says otherwise.
// Huge pages spare a lone worker most of its page faults, but several workers that take their
// first huge pages at once wait on each other: a batch of many jobs on a virtual machine was
// slower with them, while with a few jobs the two kinds of page took the same time (README,
// "Batch throughput"). Blocks already given keep the pages they have.
void askForHugePages(bool ask) noexcept;

namespace detail {

// The size from which allocate() maps a temporary file: 256 MB, what a desktop picture never
// needs. Tests lower it.
std::size_t& spillBudget();

// The bytes from a mapped block's start that are asked for as huge pages.
std::size_t hugeStretch(std::size_t bytes);

// Where allocateWithSmallTail places its block, from the start of the block's first huge page.
std::size_t headOffset(std::size_t head);

// The mapping of a block's pages, which tests replace to see memory run out; mmap's own
// arguments and MAP_FAILED on failure.
using MapCall = void* (*)(std::size_t length);
MapCall& mapCall();

}  // namespace detail

}  // namespace imageproc::large_memory
