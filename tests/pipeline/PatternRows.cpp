#include "pipeline/PatternRows.h"

#include <stdexcept>

#include "support/PictureFiles.h"

namespace imageproc::testing {

PatternRowDecoder::PatternRowDecoder(int width, int height, std::uint32_t seed) : seed_(seed) {
    width_ = width;
    height_ = height;
}

codecs::DecodeResult PatternRowDecoder::readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                                 int count) {
    if (count < 1 || next_ + count > height_)
        throw std::logic_error("rows past the picture asked for");
    for (int i = 0; i < count; ++i, ++next_) {
        std::uint32_t* row = out + i * stridePixels;
        for (int x = 0; x < width_; ++x)
            row[x] = 0xFF000000u | patternPixel(x, next_, seed_);
    }
    return codecs::DecodeResult::ok();
}

codecs::DecodeResult PatternRowDecoder::finish() {
    if (next_ != height_) throw std::logic_error("finished before the last row");
    return codecs::DecodeResult::ok();
}

DigestRowEncoder::DigestRowEncoder(int width, int height, const std::vector<Place>& kept)
    : width_(width), height_(height) {
    for (const auto& [x, y] : kept) {
        if (x < 0 || x >= width || y < 0 || y >= height)
            throw std::logic_error("a pixel beyond the picture kept");
        kept_[{y, x}] = 0;
    }
}

codecs::RowWriteResult DigestRowEncoder::writeRows(const std::uint32_t* rows,
                                                   std::ptrdiff_t stridePixels, int count) {
    if (count < 1 || next_ + count > height_) throw std::logic_error("rows past the picture given");
    for (int i = 0; i < count; ++i, ++next_) {
        const std::uint32_t* row = rows + i * stridePixels;
        for (int x = 0; x < width_; ++x) {
            for (const int shift : {16, 8, 0}) {
                digest_ ^= (row[x] >> shift) & 0xFFu;
                digest_ *= 0x100000001b3u;
            }
        }
        for (auto it = kept_.lower_bound({next_, 0}); it != kept_.end() && it->first.first == next_;
             ++it)
            it->second = row[it->first.second] & 0xFFFFFFu;
    }
    return {};
}

codecs::RowWriteResult DigestRowEncoder::finish() {
    if (next_ != height_) throw std::logic_error("finished before the last row");
    finished_ = true;
    return {};
}

}  // namespace imageproc::testing
