#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi.h"
#include "state/ImgMod.h"

namespace imageproc {

// A channel value limited to 0..255: above 255 it counts as 255, then below 0 as 0. The colour
// composition below applies it to every channel; Sharpen's rule ends with it.
inline constexpr std::int16_t limitChannel(std::int16_t c) {
    return c > 255 ? std::int16_t{255} : (c < 0 ? std::int16_t{0} : c);
}

// A colour from three channel values: red + 256 x green + 65536 x blue, where a channel above
// 255 counts as 255 (Emboss yields up to 383). A channel below 0 counts as 0; no rule yields one
// from a store that Open Image filled, and it must not borrow from the next channel.
inline gdi::COLORREF composeColour(Rgb16 v) {
    return limitChannel(v.c[0]) + 256 * limitChannel(v.c[1]) + 65536 * limitChannel(v.c[2]);
}

// The row form of composeColour: out.size() colours from 3 x out.size() channels (red, green,
// blue, pixel by pixel, as the store lays them out), written to a scan line as gdi::SetPixelV
// would.
void composeRow(std::span<const std::int16_t> channels, std::span<std::uint32_t> out);

// A colour split into channels by remainders truncated toward zero, which keep the sign: every
// colour from 0 to 0xFFFFFF gives its three bytes, and -1 (no pixel) gives red -1, green -1 and
// blue 255.
inline Rgb16 splitColour(gdi::COLORREF colour) {
    const std::int32_t red = colour % 256;
    const std::int32_t q = (colour & ~0xFF) / 256;  // exact: the colour shifted right, sign kept
    const std::int32_t green = q % 256;
    const std::int32_t blue = (colour & 0x00FF0000) / 65536;
    return {{static_cast<std::int16_t>(red), static_cast<std::int16_t>(green),
             static_cast<std::int16_t>(blue)}};
}

// The split of a stored pixel 0xFFRRGGBB, which is the split of its colour (0 to 0xFFFFFF).
inline Rgb16 channelsOf(std::uint32_t pixel) {
    return {{static_cast<std::int16_t>((pixel >> 16) & 0xFF),
             static_cast<std::int16_t>((pixel >> 8) & 0xFF),
             static_cast<std::int16_t>(pixel & 0xFF)}};
}

// The row form of channelsOf: the records of line.size() stored pixels.
void channelsOfRow(std::span<const std::uint32_t> line, std::span<Rgb16> records);

}  // namespace imageproc
