#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace imageproc {

// A picture's pixels: width x height 32-bit values 0xFFRRGGBB, rows top to bottom, each row
// contiguous and stride() pixels apart. A QImage of Format_RGB32 wraps them without a copy.
//
// The buffer keeps its memory when it is resized smaller, so that a session that opens one
// picture after another allocates once. Pixels outside width x height are never read.
class PixelBuffer {
public:
    // Opaque alpha, as every stored pixel carries it, and so opaque black.
    static constexpr std::uint32_t kOpaque = 0xFF000000u;
    static constexpr std::uint32_t kOpaqueBlack = kOpaque;

    PixelBuffer() = default;
    ~PixelBuffer() { release(); }
    PixelBuffer(PixelBuffer&& other) noexcept { swap(other); }
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        PixelBuffer(std::move(other)).swap(*this);
        return *this;
    }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // Makes the buffer width x height, reusing its memory when it holds enough. The pixels are
    // left as they were: fill or write every one. Returns false, leaving the buffer empty,
    // when a size is below 0 or the memory cannot be had.
    [[nodiscard]] bool resize(int width, int height);

    // Frees the memory and leaves a 0 x 0 buffer.
    void release();

    void fill(std::uint32_t pixel);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // Pixels from the start of one row to the start of the next.
    std::ptrdiff_t stride() const { return width_; }
    std::ptrdiff_t strideBytes() const { return stride() * 4; }

    std::uint32_t* row(int y) { return pixels_ + y * stride(); }
    const std::uint32_t* row(int y) const { return pixels_ + y * stride(); }
    std::uint32_t* bits() { return pixels_; }
    const std::uint32_t* bits() const { return pixels_; }

    // Bytes held, which may exceed width x height x 4 after a shrinking resize.
    std::size_t capacityBytes() const { return capacity_ * 4; }

    // How many times any buffer has taken fresh memory, for tests that check reuse.
    static std::uint64_t allocationCount();

    void swap(PixelBuffer& other) noexcept;

private:
    std::uint32_t* pixels_ = nullptr;  // from large_memory::allocate, capacity_ pixels
    std::size_t capacity_ = 0;         // pixels
    int width_ = 0;
    int height_ = 0;
};

}  // namespace imageproc
