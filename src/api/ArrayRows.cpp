#include "api/ArrayRows.h"

#include <cassert>
#include <cstddef>

namespace imageproc::api {

namespace {

std::uint32_t pixelOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

}  // namespace

ArrayRowDecoder::ArrayRowDecoder(const RgbView& view) : view_(view) {
    width_ = static_cast<int>(view.width);
    height_ = static_cast<int>(view.height);
}

codecs::DecodeResult ArrayRowDecoder::readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                               int count) {
    assert(next_ + count <= view_.height);
    const std::size_t width = static_cast<std::size_t>(width_);
    for (int i = 0; i < count; ++i, ++next_) {
        const std::uint8_t* row = view_.data + next_ * view_.rowStride;
        std::uint32_t* pixels = out + i * stridePixels;
        if (view_.packedRows()) {
            for (std::size_t x = 0; x < width; ++x)
                pixels[x] = pixelOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
            continue;
        }
        const std::ptrdiff_t c = view_.channelStride;
        for (std::size_t x = 0; x < width; ++x, row += view_.columnStride)
            pixels[x] = pixelOf(row[0], row[c], row[2 * c]);
    }
    return codecs::DecodeResult::ok();
}

ArrayRowEncoder::ArrayRowEncoder(std::uint8_t* out, int width, int height)
    : out_(out), width_(width), height_(height) {}

codecs::RowWriteResult ArrayRowEncoder::writeRows(const std::uint32_t* rows,
                                                  std::ptrdiff_t stridePixels, int count) {
    assert(next_ + count <= height_);
    const std::size_t width = static_cast<std::size_t>(width_);
    for (int i = 0; i < count; ++i, ++next_) {
        const std::uint32_t* pixels = rows + i * stridePixels;
        std::uint8_t* row = out_ + static_cast<std::size_t>(next_) * width * 3;
        for (std::size_t x = 0; x < width; ++x) {
            // The low byte of each channel's place: the alpha byte is left out.
            row[3 * x] = static_cast<std::uint8_t>(pixels[x] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(pixels[x]);
        }
    }
    return {};
}

}  // namespace imageproc::api
