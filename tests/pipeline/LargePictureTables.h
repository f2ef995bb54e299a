#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pipeline/Plan.h"

namespace imageproc::testing {

// What the commands and two chains leave on pictures larger than the desktop's store, worked
// out once with a model of the runs written apart from the program
// (tests/filters/large-pictures.py), from the same rules applied as if the store were large
// enough, and typed out as it printed them. Every picture is patternPicture(width, height,
// kLargeSeed); every plan starts from a fresh random sequence.
inline constexpr std::uint32_t kLargeSeed = 7;

struct TablePixel {
    int x;
    int y;
    std::uint32_t rgb;  // 0xRRGGBB
};

// A whole picture after a plan ("diffuse, pixelize, smooth": its steps in order): the digest of
// every pixel (64-bit FNV-1a over red, green and blue, rows top to bottom) and a few pixels.
struct WholePicture {
    int width;
    int height;
    const char* plan;
    std::uint64_t digest;
    std::vector<TablePixel> pixels;
};

extern const std::vector<WholePicture> kWholePictures;

// A 5000 x 4000 picture, too large to work out whole in the model: chosen pixels on the frame,
// the ring inside it, where Pixelize's centres fall beyond the right and bottom edges, and
// within, and their colours (0xRRGGBB) after each plan.
inline constexpr int kLargeWidth = 5000;
inline constexpr int kLargeHeight = 4000;

struct Place {
    int x;
    int y;
};

inline constexpr int kLargePlaceCount = 20;
extern const std::array<Place, kLargePlaceCount> kLargePlaces;

struct PlacedColours {
    const char* plan;
    std::array<std::uint32_t, kLargePlaceCount> colours;
};

extern const std::vector<PlacedColours> kLargePictures;

// The steps of a plan by its name: the commands by the command line's names, and "custom3x3"
// and "custom5x5" the model's two kernels, each with a divisor, a bias and fractional weights
// (the 3 x 3 one with outer weights it must not use).
std::vector<pipeline::Step> planNamed(std::string_view plan);

}  // namespace imageproc::testing
