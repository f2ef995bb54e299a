#include "pipeline/Discs.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "pipeline/Plan.h"

namespace imageproc::pipeline {

namespace {

// A draw is a multiple of 2^-24 below 1 (Random::toUnit), so its 24 bits give it back exactly.
constexpr float kUnit = 16777216.0f;

std::uint64_t bitsOf(float draw) {
    return static_cast<std::uint64_t>(draw * kUnit);
}

float drawOf(std::uint64_t bits) {
    return static_cast<float>(bits & 0xFFFFFFu) / kUnit;
}

// Numbers drawn at a time while the discs are found.
constexpr std::size_t kDrawsAtOnce = 3 * 4096;

// The bytes of a packed disc, little-endian: 24 + 24 bits of draws and 2 of the radius.
constexpr std::size_t kPackedBytes = 7;

}  // namespace

// Calls visit(packed disc, first band, last band) for every disc in draw order. The rows a disc
// covers are those gdi::FilledCircle paints: centres within radius + 1/2 of the pixel's row.
template <class Visit>
void DiscBands::drawDiscs(const Random& start, Visit visit) const {
    Random random = start;
    std::vector<float> draws;
    std::int64_t left = discsOf(width_, height_);
    while (left > 0) {
        const std::size_t count = std::min<std::size_t>(kDrawsAtOnce / 3, left);
        draws.resize(3 * count);
        random.fill(draws);
        for (std::size_t i = 0; i < draws.size(); i += 3) {
            const Disc placed = placeDisc(width_, height_, draws[i], draws[i + 1], draws[i + 2]);
            const double reach = placed.radius + 0.5;
            const double top = std::max(0.0, std::ceil(placed.centreY - reach));
            const double bottom = std::min(height_ - 1.0, std::floor(placed.centreY + reach));
            if (top > bottom) continue;
            const std::uint64_t packed = bitsOf(draws[i]) | bitsOf(draws[i + 1]) << 24 |
                                         static_cast<std::uint64_t>(placed.radius - 2) << 48;
            visit(packed, static_cast<std::int32_t>(top) / bandRows_,
                  static_cast<std::int32_t>(bottom) / bandRows_);
        }
        left -= static_cast<std::int64_t>(count);
    }
}

DiscBands::DiscBands(std::int32_t width, std::int32_t height, std::int32_t bandRows,
                     const Random& start)
    : width_(width), height_(height), bandRows_(bandRows) {
    assert(bandRows >= 1 && "bands of at least one row");
    const std::int32_t bands = height > 0 ? (height - 1) / bandRows + 1 : 0;
    // Counted first, then placed: the draws are made twice rather than held unsorted.
    firsts_.assign(static_cast<std::size_t>(bands) + 1, 0);
    drawDiscs(start, [&](std::uint64_t, std::int32_t first, std::int32_t last) {
        for (std::int32_t b = first; b <= last; ++b)
            ++firsts_[static_cast<std::size_t>(b) + 1];
    });
    for (std::size_t b = 1; b < firsts_.size(); ++b)
        firsts_[b] += firsts_[b - 1];
    discs_.resize(kPackedBytes * firsts_.back());
    std::vector<std::size_t> next(firsts_.begin(), firsts_.end() - 1);
    drawDiscs(start, [&](std::uint64_t packed, std::int32_t first, std::int32_t last) {
        for (std::int32_t b = first; b <= last; ++b) {
            std::uint8_t* at = discs_.data() + kPackedBytes * next[static_cast<std::size_t>(b)]++;
            for (std::size_t k = 0; k < kPackedBytes; ++k)
                at[k] = static_cast<std::uint8_t>(packed >> (8 * k));
        }
    });
}

std::size_t DiscBands::discsIn(std::int32_t b) const {
    assert(b >= 0 && static_cast<std::size_t>(b) + 1 < firsts_.size() && "a band of the picture");
    const auto at = static_cast<std::size_t>(b);
    return firsts_[at + 1] - firsts_[at];
}

std::uint64_t DiscBands::packed(std::int32_t b, std::size_t i) const {
    assert(i < discsIn(b) && "a disc of the band");
    const std::uint8_t* at =
        discs_.data() + kPackedBytes * (firsts_[static_cast<std::size_t>(b)] + i);
    std::uint64_t packed = 0;
    for (std::size_t k = 0; k < kPackedBytes; ++k)
        packed |= std::uint64_t{at[k]} << (8 * k);
    return packed;
}

Disc DiscBands::disc(std::uint64_t packed) const {
    Disc placed = placeDisc(width_, height_, drawOf(packed), drawOf(packed >> 24), 0.0f);
    placed.radius = static_cast<float>((packed >> 48) + 2);
    return placed;
}

}  // namespace imageproc::pipeline
