#pragma once

#include <memory>
#include <string>

#include "platform/ByteSource.h"

namespace imageproc {

class PixelBuffer;

// The bytes of a Windows bitmap file of the pixels: 24 bits per pixel, uncompressed.
std::string bitmapFileBytes(const PixelBuffer& pixels);

// The same bytes, made a row at a time as the file is written, so that a save never holds a
// second copy of the picture. The pixels must outlive the source.
std::unique_ptr<ByteSource> bitmapFileSource(const PixelBuffer& pixels);

}  // namespace imageproc
