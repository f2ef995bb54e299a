#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/picture/Decoders.h"
#include "platform/picture/PictureInput.h"
#include "platform/picture/PixelBuffer.h"

// A picture read through the row decoders as the command line reads it, a few rows at a time,
// to be held against what the whole decoders give.

namespace imageproc::testing {

struct ReadPicture {
    codecs::DecodeResult result;
    PixelBuffer pixels;
};

// openRows, then readRows `chunk` rows at a time into rows a few pixels further apart than the
// width, which start as a pattern no decoder gives (so that a pixel left unwritten shows), then
// finish; the first refusal on the way.
ReadPicture readByRows(const codecs::PictureInput& input, const codecs::DecodeLimits& limits,
                       int chunk);

// DecodePicture over the bytes.
ReadPicture readWhole(const std::string& bytes, const codecs::DecodeLimits& limits);

// The same status, reason, size and, when decoded, pixels.
::testing::AssertionResult sameOutcome(const ReadPicture& got, const ReadPicture& expected);

}  // namespace imageproc::testing
