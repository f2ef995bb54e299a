#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "filters/Pixelize.h"
#include "platform/Random.h"

namespace imageproc::pipeline {

// Pixelize's discs over a whole picture, found once in the order they are drawn and kept with
// every band of rows each one covers, so that a band paints its discs in that order from its
// own list: a disc over two bands is in both lists. A disc is kept as its draws' bits, 8 bytes,
// and placed again where it is painted; its colour is looked up in the band's records then.
class DiscBands {
public:
    // The discs Pixelize draws from `start` on a picture of width x height, for bands of
    // bandRows rows from row 0.
    DiscBands(std::int32_t width, std::int32_t height, std::int32_t bandRows, const Random& start);

    // The discs that cover a row of band b (rows b x bandRows on), in the order they are drawn.
    std::span<const std::uint64_t> band(std::int32_t b) const;

    // The disc, placed as Pixelize places it, its colour left black.
    Disc disc(std::uint64_t packed) const;

    std::int32_t bandRows() const { return bandRows_; }

private:
    template <class Visit>
    void drawDiscs(const Random& start, Visit visit) const;

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t bandRows_;
    std::vector<std::size_t> firsts_;  // band b's discs are discs_[firsts_[b] .. firsts_[b + 1])
    std::vector<std::uint64_t> discs_;
};

}  // namespace imageproc::pipeline
