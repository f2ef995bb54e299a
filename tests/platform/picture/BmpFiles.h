#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// BMP files written field by field, so that a test can give any header any value.

namespace imageproc::testing {

struct BmpFile {
    // 12 (OS/2 1.x), 16 to 64 (OS/2 2.x), 40, 52, 56 (masks inside), 108 or 124.
    std::uint32_t infoBytes = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows top-down
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    // Red, green, blue (and alpha): inside a header of 52 bytes or more, as many as it holds;
    // after a smaller header, all of them.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> palette;        // 0xRRGGBB
    std::string pixels;                        // rows or run-length data, as stored
    std::optional<std::uint32_t> pixelOffset;  // else right after the palette
};

std::string bytesOf(const BmpFile& file);

// Rows of `width` values of `bits` bits each, in stored order, each padded to 4 bytes.
std::string packedRows(int width, int bits, const std::vector<std::uint32_t>& values);

}  // namespace imageproc::testing
