#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/picture/Decoders.h"
#include "platform/picture/PictureInput.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/RowDecoder.h"

// The row decoders' common part. Each format has one decoder, a PictureRows: the command line
// reads it by rows, the whole decoders (Decoders.h) read it all into their buffer, so that the two
// cannot give different pixels or reasons.

namespace imageproc::codecs {

class PictureRows : public RowDecoder {
public:
    // Every row into out, made the picture's size, and the verdict of finish(): what the whole
    // decoders give. A decoder that decodes whole decodes straight into out.
    virtual DecodeResult readAll(PixelBuffer& out);

protected:
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
};

// A picture that cannot be read by rows, decoded whole into a buffer of its own at the first
// readRows, and served from there.
class WholeRows : public PictureRows {
public:
    DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stridePixels, int count) override;
    DecodeResult finish() override { return DecodeResult::ok(); }
    DecodeResult readAll(PixelBuffer& out) override { return decodeWhole(out); }

protected:
    // Decodes the whole picture into out, resizing it, and reads on to the file's end.
    virtual DecodeResult decodeWhole(PixelBuffer& out) = 0;

    // Decodes at once and takes the picture's size from it: for a format whose size is known
    // only once its picture is (GIF, whose screen may have no size).
    DecodeResult decodeNow();

private:
    PixelBuffer picture_;
    bool decoded_ = false;
    int next_ = 0;
};

struct OpenedPictureRows {
    DecodeResult result;
    std::unique_ptr<PictureRows> rows;
};

// The decoder whose header was read with `result`; none unless it was read.
OpenedPictureRows openedIf(DecodeResult result, std::unique_ptr<PictureRows> rows);

// The decoder once its open(args) has read the header.
template <class Rows, class... Args>
OpenedPictureRows openedBy(std::unique_ptr<Rows> rows, const Args&... args) {
    DecodeResult result = rows->open(args...);
    return openedIf(std::move(result), std::move(rows));
}

// The decoder of each format, from its header; the size checked against limits.
OpenedPictureRows openBmpRows(const PictureInput& input, const DecodeLimits& limits);
OpenedPictureRows openGifRows(const PictureInput& input, const DecodeLimits& limits);
OpenedPictureRows openJpegRows(const PictureInput& input, const DecodeLimits& limits);
OpenedPictureRows openPngRows(const PictureInput& input, const DecodeLimits& limits);

// By the format the first bytes name, or the loader's refusal of an empty or unknown file.
OpenedPictureRows openPictureRows(const PictureInput& input, const DecodeLimits& limits);

// The picture read whole through its decoder: what the whole decoders give.
DecodeResult readWhole(OpenedPictureRows opened, PixelBuffer& out);

}  // namespace imageproc::codecs
