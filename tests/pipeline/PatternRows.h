#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/picture/RowDecoder.h"
#include "platform/picture/RowEncoder.h"

namespace imageproc::testing {

// A decoder that makes the rows of patternPicture(width, height, seed) as they are asked for,
// so that a picture of any size takes no memory of its own.
class PatternRowDecoder final : public codecs::RowDecoder {
public:
    PatternRowDecoder(int width, int height, std::uint32_t seed);
    codecs::DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                  int count) override;
    codecs::DecodeResult finish() override;

private:
    std::uint32_t seed_;
    int next_ = 0;
};

// An encoder that keeps of the rows it is given only a digest, 64-bit FNV-1a over the red,
// green and blue bytes of every pixel, rows top to bottom, and the pixels at chosen places; it
// checks that the rows come in order, all of them.
class DigestRowEncoder final : public codecs::RowEncoder {
public:
    using Place = std::pair<int, int>;  // x, y

    DigestRowEncoder(int width, int height, const std::vector<Place>& kept);
    codecs::RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                                     int count) override;
    codecs::RowWriteResult finish() override;

    std::uint64_t digest() const { return digest_; }
    // The kept pixel at (x, y), 0xRRGGBB.
    std::uint32_t pixel(int x, int y) const { return kept_.at({y, x}); }
    bool finished() const { return finished_; }

private:
    int width_;
    int height_;
    int next_ = 0;
    bool finished_ = false;
    std::uint64_t digest_ = 0xcbf29ce484222325u;
    std::map<std::pair<int, int>, std::uint32_t> kept_;  // by row, then column
};

}  // namespace imageproc::testing
