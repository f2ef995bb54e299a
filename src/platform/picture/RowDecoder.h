#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/picture/Decoders.h"
#include "platform/picture/PictureInput.h"

// Pictures decoded a few rows at a time, top to bottom, for pictures of any size: a worker's
// memory follows the picture's width, not its height. The pixels and the refusals are exactly
// those of the whole decoders (Decoders.h) for the same bytes and limits. What a format cannot
// give row by row (an EXIF-turned or progressive JPEG's coefficients are libjpeg's own; an
// interlaced PNG or GIF; a BMP in runs) is decoded whole behind the same interface.

namespace imageproc::codecs {

class RowDecoder {
public:
    virtual ~RowDecoder() = default;

    // The upright picture's size.
    int width() const { return width_; }
    int height() const { return height_; }

    // Decodes the next `count` rows into out: row i at out + i x stridePixels, width() pixels
    // 0xFFRRGGBB each. Ok, or the refusal, after which nothing more is asked.
    virtual DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stridePixels, int count) = 0;

    // After the last row: reads on where the whole decoder would (a JPEG's end, a PNG's end
    // chunk) and gives the verdict on the file as a whole.
    virtual DecodeResult finish() = 0;

protected:
    int width_ = 0;
    int height_ = 0;
};

struct OpenedRows {
    // Decoded: rows is ready for the first row. Otherwise the refusal, as DecodePicture would
    // give it (Failed, Oversized with the size, or Unrecognised).
    DecodeResult result;
    std::unique_ptr<RowDecoder> rows;
};

// Reads the header of the picture in input, by the format its first bytes name, and checks its
// size against limits before taking any memory for pixels. input must outlive the decoder.
OpenedRows openRows(const PictureInput& input, const DecodeLimits& limits);

}  // namespace imageproc::codecs
