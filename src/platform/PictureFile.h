#pragma once

#include <string>

#include "platform/AtomicFile.h"

namespace imageproc {

class PixelBuffer;

// Why an empty picture is not saved.
inline constexpr const char* kNoPictureToSave = "There is no picture to save";

// Writes the pixels to path as a Windows bitmap, never leaving a half-written file, as
// writeFileAtomically writes it. An empty picture writes nothing.
WriteResult SavePicture(const PixelBuffer& pixels, const std::string& path);

}  // namespace imageproc
