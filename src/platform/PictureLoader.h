#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/PixelBuffer.h"
#include "platform/codecs/Decoders.h"

// The picture loader both programs open pictures with: a file's bytes through the decoders.

namespace imageproc {

struct LoadOptions {
    bool readStreams = false;      // true in the CLI (FIFO/pipe read as a stream); false in the desktop program (regular files only)
    codecs::DecodeLimits limits;   // the CLI sets limits.maxSide = 800 (refuse larger pictures from the header, DecodeStatus::Oversized)
};

// Reads the file at path into bytes (reusing its memory) and decodes it into into.
codecs::DecodeResult LoadPicture(const std::string& path, const LoadOptions& options, PixelBuffer& into, std::vector<std::uint8_t>& bytes);
// The same from an open file descriptor; name is what messages call it.
codecs::DecodeResult LoadPictureFrom(int fd, const std::string& name, const LoadOptions& options, PixelBuffer& into, std::vector<std::uint8_t>& bytes);
// Decodes a whole file's bytes, whichever format they are.
codecs::DecodeResult DecodePicture(std::span<const std::uint8_t> bytes, const codecs::DecodeLimits& limits, PixelBuffer& into);

}  // namespace imageproc
