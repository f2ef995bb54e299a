#pragma once

#include <cstdint>

#include "api/Picture.h"
#include "pipeline/RowsInMemory.h"
#include "platform/picture/RowDecoder.h"
#include "platform/picture/RowEncoder.h"

// A picture in a program's memory as the band pipeline's row source and row sink, so that the
// rows go from the program's array through the steps into the result's without a picture's copy
// in between: a band of rows is read from the array as the pipeline asks for it.

namespace imageproc::api {

// The rows of an RGB view, as a decoder gives them: 0xFFRRGGBB; in order, or at any place from
// any thread.
class ArrayRowDecoder final : public codecs::RowDecoder, public pipeline::RowsReadAnywhere {
public:
    // view's sizes must fit in an int each.
    explicit ArrayRowDecoder(const RgbView& view);
    codecs::DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                  int count) override;
    codecs::DecodeResult finish() override { return codecs::DecodeResult::ok(); }
    void readRowsAt(std::int32_t first, std::uint32_t* out, std::ptrdiff_t stridePixels,
                    std::int32_t count) const override;

private:
    RgbView view_;
    std::int64_t next_ = 0;
};

// Rows written as packed RGB bytes into out, width x height x 3 of them; in order, or at any
// place from any thread.
class ArrayRowEncoder final : public codecs::RowEncoder, public pipeline::RowsWrittenAnywhere {
public:
    ArrayRowEncoder(std::uint8_t* out, int width, int height);
    codecs::RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                                     int count) override;
    codecs::RowWriteResult finish() override { return {}; }
    void writeRowsAt(std::int32_t first, const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                     std::int32_t count) override;

private:
    std::uint8_t* out_;
    int width_;
    int height_;
    std::int64_t next_ = 0;
};

}  // namespace imageproc::api
