#include "platform/picture/SpngContext.h"

#include <atomic>
#include <cstdlib>

namespace imageproc::codecs {

namespace {

std::atomic<unsigned long> refused{0};

void* noted(void* block, bool asked) {
    if (!block && asked) refused.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* allocate(std::size_t size) {
    return noted(std::malloc(size), size != 0);
}

void* reallocate(void* block, std::size_t size) {
    return noted(std::realloc(block, size), size != 0);
}

void* allocateZeroed(std::size_t count, std::size_t size) {
    return noted(std::calloc(count, size), count != 0 && size != 0);
}

void release(void* block) {
    std::free(block);
}

}  // namespace

SpngContext::SpngContext(int flags) : refusedBefore_(refused.load(std::memory_order_relaxed)) {
    spng_alloc alloc{allocate, reallocate, allocateZeroed, release};
    context_.reset(spng_ctx_new2(&alloc, flags));
}

bool SpngContext::outOfMemory(int error) const {
    return error == SPNG_EMEM || error == SPNG_EZLIB_INIT ||
           refused.load(std::memory_order_relaxed) != refusedBefore_;
}

}  // namespace imageproc::codecs
