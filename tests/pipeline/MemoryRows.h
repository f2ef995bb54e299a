#pragma once

#include <cstdint>
#include <string>

#include "platform/picture/PixelBuffer.h"
#include "platform/picture/RowDecoder.h"
#include "platform/picture/RowEncoder.h"

namespace imageproc::testing {

// A decoder that hands out the rows of a picture in memory, in whatever counts it is asked for,
// refusing the file at the row `refuseAt` when that is set.
class MemoryRowDecoder final : public codecs::RowDecoder {
public:
    explicit MemoryRowDecoder(const PixelBuffer& picture, int refuseAt = -1);
    codecs::DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                  int count) override;
    codecs::DecodeResult finish() override;

    int rowsRead() const { return next_; }

private:
    const PixelBuffer& picture_;
    int next_ = 0;
    int refuseAt_;
};

// An encoder that keeps the rows it is given, and checks that they come in order, all of them.
class MemoryRowEncoder final : public codecs::RowEncoder {
public:
    MemoryRowEncoder(int width, int height);
    codecs::RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                                     int count) override;
    codecs::RowWriteResult finish() override;

    const PixelBuffer& picture() const { return picture_; }
    bool finished() const { return finished_; }

private:
    PixelBuffer picture_;
    int next_ = 0;
    bool finished_ = false;
};

}  // namespace imageproc::testing
