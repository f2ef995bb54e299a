#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/RowsInMemory.h"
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

// The same, whose rows the pipeline may also read at any place from any thread, or write, as an
// array's: the encoder checks that every row is written once, in order or not.
class AnywhereRowDecoder final : public codecs::RowDecoder, public pipeline::RowsReadAnywhere {
public:
    explicit AnywhereRowDecoder(const PixelBuffer& picture);
    codecs::DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                  int count) override;
    codecs::DecodeResult finish() override { return codecs::DecodeResult::ok(); }
    void readRowsAt(std::int32_t first, std::uint32_t* out, std::ptrdiff_t stridePixels,
                    std::int32_t count) const override;

private:
    const PixelBuffer& picture_;
    int next_ = 0;
};

class AnywhereRowEncoder final : public codecs::RowEncoder, public pipeline::RowsWrittenAnywhere {
public:
    AnywhereRowEncoder(int width, int height);
    codecs::RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                                     int count) override;
    codecs::RowWriteResult finish() override;
    void writeRowsAt(std::int32_t first, const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                     std::int32_t count) override;

    const PixelBuffer& picture() const { return picture_; }

private:
    PixelBuffer picture_;
    std::vector<int> writes_;  // of each row; each painter writes rows of its own
    int next_ = 0;
};

}  // namespace imageproc::testing
