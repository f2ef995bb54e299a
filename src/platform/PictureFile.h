#pragma once

#include <string>

namespace imageproc {

class PixelBuffer;

// Writes the pixels to path as a Windows bitmap, never leaving a half-written file. Returns the
// reason on failure, empty on success.
std::string SavePicture(const PixelBuffer& pixels, const std::string& path);

}  // namespace imageproc
