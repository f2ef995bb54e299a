#pragma once

#include <string>

#include "platform/AtomicFile.h"

namespace imageproc {

class PixelBuffer;

// Writes the pixels to path in the format its extension asks for (FormatOfName.h): a Windows
// bitmap for .bmp and for a name without an extension, PNG and JPEG through the command line's
// row encoders, at its default JPEG quality. Never leaves a half-written file. A name whose
// extension is no format written here is refused, nothing written. The result's reason names no
// file; messageFor(path) gives the words a user reads.
WriteResult SavePicture(const PixelBuffer& pixels, const std::string& path);

}  // namespace imageproc
