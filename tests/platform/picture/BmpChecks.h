#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/BmpFiles.h"

// What the BMP reader's tests compare its pictures with: the Qt-based loader's, or pixels
// written out.

namespace imageproc::codecs::bmptest {

using testing::BmpFile;
using testing::bytesOf;
using testing::everyAlphaAndLevel;
using testing::packedRows;
using testing::rleCoveringEveryPixel;

inline constexpr std::uint32_t kRle8 = testing::kBmpRle8, kRle4 = testing::kBmpRle4,
                               kBitfields = testing::kBmpBitfields;
inline constexpr std::uint32_t kBlack = 0xFF000000u;
inline constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

inline constexpr const char* kEndsEarly = "The picture file is cut off: its BMP data ends early";

std::vector<std::uint32_t> pattern(int width, int height, std::uint32_t modulo);
BmpFile indexed(int width, int height, std::uint16_t bits, std::uint32_t colours);
BmpFile direct(int width, int height, std::uint16_t bits, std::vector<std::uint32_t> values);

struct Decoded {
    DecodeResult result;
    PixelBuffer pixels;
};

Decoded decode(const std::string& bytes, const DecodeLimits& limits = {});

// What the Qt-based loader showed (OldLoader.h); nothing when it refused.
std::optional<QImage> qtPicture(const std::string& bytes);

// The pixels, top row first.
::testing::AssertionResult pixelsAre(const PixelBuffer& got, int width,
                                     const std::vector<std::uint32_t>& expected);

// Two colours, red and green, in a row of the indices given.
BmpFile twoColours(std::uint16_t bits, std::vector<std::uint32_t> indices);

// Run-length data over a palette of blue, red and green.
BmpFile rle8(int width, int height, std::string data);

}  // namespace imageproc::codecs::bmptest
