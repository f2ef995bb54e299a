#include "platform/ReadBuffer.h"

#include <cassert>
#include <cstring>
#include <new>

namespace imageproc {

namespace {

ReadBuffer::Block ordinaryAllocate(std::size_t bytes) noexcept {
    void* start = ::operator new(bytes, std::nothrow);
    return {start, start ? bytes : 0};
}

void ordinaryRelease(ReadBuffer::Block block) noexcept {
    ::operator delete(block.start);
}

}  // namespace

ReadBuffer::Memory ReadBuffer::ordinaryMemory() {
    return {ordinaryAllocate, ordinaryRelease};
}

void ReadBuffer::reserve(std::size_t bytes) {
    if (bytes <= block_.bytes) return;
    const Block fresh = memory_.allocate(bytes);
    if (!fresh.start) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(fresh.start, block_.start, size_);
    if (block_.start) memory_.release(block_);
    block_ = fresh;
}

void ReadBuffer::resize(std::size_t bytes) {
    assert(bytes <= block_.bytes && "a buffer's bytes lie within its room");
    size_ = bytes;
}

void ReadBuffer::release() noexcept {
    if (block_.start) memory_.release(block_);
    block_ = {};
    size_ = 0;
}

}  // namespace imageproc
