#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// PNG files written by the tests, for the PNG decoder's.

namespace imageproc::testing {

// PNG files of every colour type and depth, written here since the toolkit's writer makes only
// a few of them.
enum ColourType { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

struct Png {
    int width = 37, height = 29;
    ColourType type = kRgb;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::array<std::uint8_t, 4>> palette = {};  // RGBA; alpha below 255 goes to tRNS
    std::vector<std::uint16_t> colourKey = {};              // tRNS of a gray or RGB picture
    bool gamma = false;                                     // a gAMA chunk of 1/2.2
    std::size_t writtenPalette = 0;                         // above 0: PLTE holds only so many
};

std::string pngFile(const Png& png);

// The sample of a channel at (x, y): every sample differs from its neighbours and the alphas
// take every value.
std::uint32_t pngSample(const Png& png, int x, int y, int channel);

// `count` colours, translucent ones if asked (the last opaque, for a shorter tRNS).
std::vector<std::array<std::uint8_t, 4>> pngPalette(int count, bool translucent);

// A chunk's CRC, and a big-endian 32-bit number.
std::uint32_t crc(const std::string& bytes);
void putBe32(std::string& out, std::uint32_t v);

// A small picture whose header announces width x height.
std::string pngClaiming(int width, int height);

}  // namespace imageproc::testing
