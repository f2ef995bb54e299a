#pragma once

#include <string>

#include "platform/AtomicFile.h"

namespace imageproc {

class PixelBuffer;

// Writes the pixels to path as a Windows bitmap, never leaving a half-written file. The
// result's reason names no file; messageFor(path) gives the words a user reads.
WriteResult SavePicture(const PixelBuffer& pixels, const std::string& path);

}  // namespace imageproc
