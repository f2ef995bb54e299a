#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// BMP files written field by field, so that a test can give any header any value, and the
// pictures of every variant the BMP reader is tested on.

namespace imageproc::testing {

inline constexpr std::uint32_t kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitfields = 3;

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
    std::optional<std::uint32_t> imageBytes;   // the header's image size, else the pixels' size
};

std::string bytesOf(const BmpFile& file);

// Rows of `width` values of `bits` bits each, in stored order, each padded to 4 bytes.
std::string packedRows(int width, int bits, const std::vector<std::uint32_t>& values);

// width x height values from a small pattern below `modulo`, so that neighbours differ.
std::vector<std::uint32_t> bmpPattern(int width, int height, std::uint32_t modulo);

// `colours` distinct colours, 0xRRGGBB: sixteen chosen ones (black, white, the primaries, near
// neighbours), then a ramp.
std::vector<std::uint32_t> bmpPalette(std::uint32_t colours);

// An indexed picture of 1, 4 or 8 bits with a palette of `colours`, and a direct one of 16, 24
// or 32 bits from the values as stored.
BmpFile indexedBmp(int width, int height, std::uint16_t bits, std::uint32_t colours);
BmpFile directBmp(int width, int height, std::uint16_t bits, std::vector<std::uint32_t> values);

// An RLE stream that writes every pixel: runs, literals of odd and even length (with their
// padding), and an end of line after each row; indices below 16.
std::string rleCoveringEveryPixel(int width, int height, bool fourBits);

// Every alpha (row) against every channel level (column), straight, not premultiplied.
std::vector<std::uint32_t> everyAlphaAndLevel();

// The variants of the public BMP test suites, made here: each case of a suite's file (its
// header, depth, compression and damage) in a picture of our own, width x height (odd widths
// pad the rows) but for the one whose header claims 3000000 x 2000000. Stems are the file
// names.
struct NamedBmp {
    std::string stem;
    std::string bytes;
};
std::vector<NamedBmp> bmpVariants(int width = 127, int height = 64);

}  // namespace imageproc::testing
