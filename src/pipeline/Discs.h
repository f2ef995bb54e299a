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
// own list: a disc over two bands is in both lists. A disc is kept as its draws' bits, 7 bytes
// (two 24-bit draws and the radius), and placed again where it is painted; its colour is looked
// up in the band's records then. In bands of 64 rows or more, a disc (at most 10 rows high) is
// in two lists at most one time in six: under 8 bytes a disc.
class DiscBands {
public:
    // The discs Pixelize draws from `start` on a picture of width x height, for bands of
    // bandRows rows from row 0, found on up to `threads` threads.
    DiscBands(std::int32_t width, std::int32_t height, std::int32_t bandRows, const Random& start,
              int threads = 1);

    // How many discs cover a row of band b (rows b x bandRows on), and the i-th of them in the
    // order they are drawn, packed.
    std::size_t discsIn(std::int32_t b) const;
    std::uint64_t packed(std::int32_t b, std::size_t i) const;

    // The disc, placed as Pixelize places it, its colour left black.
    Disc disc(std::uint64_t packed) const;

    std::int32_t bandRows() const { return bandRows_; }

private:
    template <class Visit>
    void drawDiscs(const Random& start, std::int64_t from, std::int64_t to, Visit visit) const;
    template <class Part>
    static void inChunks(std::size_t chunks, Part part);

    std::int32_t width_;
    std::int32_t height_;
    std::int32_t bandRows_;
    std::vector<std::size_t> firsts_;  // band b's discs are discs firsts_[b] .. firsts_[b + 1]
    std::vector<std::uint8_t> discs_;  // kPackedBytes each
};

}  // namespace imageproc::pipeline
