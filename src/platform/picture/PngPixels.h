#pragma once

#include <cstddef>
#include <cstdint>

// PNG samples made into 0xFFRRGGBB pixels as the toolkit's painter made them: 16-bit samples
// rounded to 8 bits, translucent pixels composed over the picture box's background with the
// painter's integer arithmetic. Opaque and fully transparent pixels come out exact.

namespace imageproc::codecs::png {

// RGBA samples of 16 bits, four a pixel, into target.
void composeRgba16(const std::uint16_t* samples, std::uint32_t* target, std::size_t pixels);

// Three bytes a pixel at the front of target, spread from the back, where no sample not yet read
// is overwritten.
void spreadRgb8(std::uint32_t* target, std::size_t pixels);

// RGBA bytes, four a pixel, composed in place.
void composeRgba8(std::uint32_t* target, std::size_t pixels);

}  // namespace imageproc::codecs::png
