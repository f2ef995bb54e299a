#include "pipeline/Discs.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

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

// Calls visit(packed disc, first band, last band) for discs from..to - 1 in draw order. The rows
// a disc covers are those gdi::FilledCircle paints: centres within radius + 1/2 of the pixel's
// row.
template <class Visit>
void DiscBands::drawDiscs(const Random& start, std::int64_t from, std::int64_t to,
                          Visit visit) const {
    Random random = start;
    random.advance(3 * static_cast<std::uint64_t>(from));
    std::vector<float> draws;
    std::int64_t left = to - from;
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

// The discs are found in chunks of the draw sequence, one a thread, each from its own draw: each
// chunk counts its discs of every band, the counts give each chunk its place in every band's
// list, after the chunks before it, and each chunk then draws its discs again into those places.
// So every list keeps the draw order, for any number of threads.
DiscBands::DiscBands(std::int32_t width, std::int32_t height, std::int32_t bandRows,
                     const Random& start, int threads)
    : width_(width), height_(height), bandRows_(bandRows) {
    assert(bandRows >= 1 && "bands of at least one row");
    const auto bands = static_cast<std::size_t>(height > 0 ? (height - 1) / bandRows + 1 : 0);
    const std::int64_t discs = discsOf(width, height);
    // A chunk is worth a thread from a few hundred thousand discs on.
    const auto chunks = static_cast<std::size_t>(
        std::clamp<std::int64_t>(discs / (1 << 18), 1, std::max(threads, 1)));
    const auto chunkStart = [&](std::size_t c) {
        return discs * static_cast<std::int64_t>(c) / static_cast<std::int64_t>(chunks);
    };
    // counts[c][b], then the place in band b's list where chunk c's discs start.
    std::vector<std::vector<std::size_t>> counts(chunks, std::vector<std::size_t>(bands, 0));
    inChunks(chunks, [&](std::size_t c) {
        drawDiscs(start, chunkStart(c), chunkStart(c + 1),
                  [&](std::uint64_t, std::int32_t first, std::int32_t last) {
                      for (std::int32_t b = first; b <= last; ++b)
                          ++counts[c][static_cast<std::size_t>(b)];
                  });
    });
    firsts_.assign(bands + 1, 0);
    std::size_t total = 0;
    for (std::size_t b = 0; b < bands; ++b) {
        firsts_[b] = total;
        for (std::size_t c = 0; c < chunks; ++c)
            total += std::exchange(counts[c][b], total);
    }
    firsts_[bands] = total;
    discs_.resize(kPackedBytes * total);
    inChunks(chunks, [&](std::size_t c) {
        std::vector<std::size_t>& next = counts[c];
        drawDiscs(start, chunkStart(c), chunkStart(c + 1),
                  [&](std::uint64_t packed, std::int32_t first, std::int32_t last) {
                      for (std::int32_t b = first; b <= last; ++b) {
                          std::uint8_t* at =
                              discs_.data() + kPackedBytes * next[static_cast<std::size_t>(b)]++;
                          for (std::size_t k = 0; k < kPackedBytes; ++k)
                              at[k] = static_cast<std::uint8_t>(packed >> (8 * k));
                      }
                  });
    });
}

// part(c) for every chunk c, the first on this thread and the others on threads of their own.
template <class Part>
void DiscBands::inChunks(std::size_t chunks, Part part) {
    std::vector<std::thread> others;
    std::exception_ptr failure;
    std::mutex failed;
    for (std::size_t c = 1; c < chunks; ++c) {
        others.emplace_back([&, c] {
            try {
                part(c);
            } catch (...) {
                const std::lock_guard lock(failed);
                failure = std::current_exception();
            }
        });
    }
    try {
        part(0);
    } catch (...) {
        const std::lock_guard lock(failed);
        failure = std::current_exception();
    }
    for (std::thread& other : others)
        other.join();
    if (failure) std::rethrow_exception(failure);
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
