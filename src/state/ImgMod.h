#pragma once

#include <array>
#include <cstdint>

// The program's shared variables. Plain data: every command reads and writes them directly.

namespace imageproc {

// One pixel record of the store: red, green, blue (channel index 0, 1, 2), each 16-bit signed.
struct Rgb16 {
    std::int16_t c[3];

    friend bool operator==(const Rgb16&, const Rgb16&) = default;
};

// The store has 801 positions on each axis (0 to 800), one more than the largest picture,
// so that column 800 and row 800 always exist and always read black.
inline constexpr int kStoreSize = 801;
inline constexpr int kMaxImageSize = 800;

struct ImgMod {
    // PixelStore[y][x]: row y, column x. Rows are contiguous so that the filters can walk a
    // row with a pointer; every index stays within 0 to 800.
    std::array<std::array<Rgb16, kStoreSize>, kStoreSize> PixelStore;
    std::int16_t ImageWidth;
    std::int16_t ImageHeight;
    std::int16_t FilterDivisor;
    std::int16_t FilterBias;
    // FilterKernel[r][c]: kernel row r (0 at the top) and column c (0 at the left).
    std::array<std::array<float, 5>, 5> FilterKernel;
    std::int16_t FilterCancelled;  // -1 for true, 0 for false
};

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

}  // namespace imageproc
