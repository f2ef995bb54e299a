#pragma once

#include <string>

namespace imageproc {

class PixelBuffer;

// The bytes of a Windows bitmap file of the pixels: 24 bits per pixel, uncompressed.
std::string bitmapFileBytes(const PixelBuffer& pixels);

// Writes the pixels to path as a Windows bitmap, never leaving a half-written file. Returns the
// reason on failure, empty on success.
std::string SavePicture(const PixelBuffer& pixels, const std::string& path);

}  // namespace imageproc
