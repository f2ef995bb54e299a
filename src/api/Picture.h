#pragma once

#include <cstddef>
#include <cstdint>

// A picture as a program holds it in memory: RGB bytes, one byte a channel, laid out as the
// program's array lays them out.

namespace imageproc::api {

// Pixel (x, y)'s channel c (0 red, 1 green, 2 blue) at data + y x rowStride + x x columnStride +
// c x channelStride, strides in bytes and of either sign: a numpy array of shape (height, width,
// 3) and dtype uint8, whatever its order, a view or a flipped one.
struct RgbView {
    const std::uint8_t* data = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::ptrdiff_t rowStride = 0;
    std::ptrdiff_t columnStride = 3;
    std::ptrdiff_t channelStride = 1;

    // Rows of width x 3 bytes, the channels of a pixel side by side: read as they lie.
    bool packedRows() const { return columnStride == 3 && channelStride == 1; }

    // The view of rows packed one after the other, as a C-ordered array of shape
    // (height, width, 3) holds them.
    static RgbView packed(const std::uint8_t* data, std::int64_t width, std::int64_t height) {
        return {data, width, height, static_cast<std::ptrdiff_t>(width * 3), 3, 1};
    }
};

}  // namespace imageproc::api
