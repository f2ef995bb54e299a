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

struct Decoded {
    DecodeResult result;
    PixelBuffer pixels;
};

Decoded decode(const std::string& bytes, const DecodeLimits& limits = {});

// What the Qt-based loader showed: QImageReader's picture as RGB32, or, when it had an alpha
// channel, drawn with QPainter over the picture box's background; nothing when it refused.
std::optional<QImage> qtPicture(const std::string& bytes);

::testing::AssertionResult samePixels(const QImage& expected, const PixelBuffer& got);

// The pixels, top row first.
::testing::AssertionResult pixelsAre(const PixelBuffer& got, int width,
                                     const std::vector<std::uint32_t>& expected);

// Two colours, red and green, in a row of the indices given.
testing::BmpFile twoColours(std::uint16_t bits, std::vector<std::uint32_t> indices);

// Run-length data over a palette of blue, red and green.
testing::BmpFile rle8(int width, int height, std::string data);

}  // namespace imageproc::codecs::bmptest
