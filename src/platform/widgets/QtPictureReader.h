#pragma once

#include <string>

#include "platform/picture/Decoders.h"

namespace imageproc {

class PixelBuffer;

// Reads a picture file with Qt's image readers, for the formats the core's decoders do not
// read (TIFF, WebP, ...), so that what the desktop program opened before still opens. Refused
// as the limits say, from the reader's idea of the size where it has one; translucent areas
// are composed over the picture box's background, as the decoders do.
codecs::DecodeResult readWithQt(const std::string& path, const codecs::DecodeLimits& limits,
                                PixelBuffer& into);

}  // namespace imageproc
