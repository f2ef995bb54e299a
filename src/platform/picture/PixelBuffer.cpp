#include "platform/picture/PixelBuffer.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

#include "platform/picture/LargeMemory.h"

namespace imageproc {

namespace {
std::atomic<std::uint64_t> allocations{0};
}

bool PixelBuffer::resize(int width, int height) {
    if (width < 0 || height < 0) {
        release();
        return false;
    }
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (count > capacity_) {
        release();
        // Uninitialised on purpose: a decoder writes every pixel, and touching fresh memory
        // twice costs page faults on every picture.
        pixels_ = static_cast<std::uint32_t*>(large_memory::allocate(count * 4));
        if (!pixels_) return false;
        capacity_ = count;
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    width_ = width;
    height_ = height;
    return true;
}

void PixelBuffer::release() {
    large_memory::release(pixels_, capacity_ * 4);
    pixels_ = nullptr;
    capacity_ = 0;
    width_ = height_ = 0;
}

void PixelBuffer::fill(std::uint32_t pixel) {
    std::fill_n(pixels_, static_cast<std::size_t>(width_) * height_, pixel);
}

std::uint64_t PixelBuffer::allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

void PixelBuffer::swap(PixelBuffer& other) noexcept {
    std::swap(pixels_, other.pixels_);
    std::swap(capacity_, other.capacity_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
}

}  // namespace imageproc
