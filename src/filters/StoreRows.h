#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "state/ImgMod.h"

// Checked views of the pixel store for the row forms: they read a store row as its channels,
// red, green and blue of each pixel in turn, through a span that ends where the pixels asked
// for end. The bounds are asserted here, once per row, instead of being left to the callers'
// arithmetic.

namespace imageproc {

static_assert(sizeof(Rgb16) == 3 * sizeof(std::int16_t) && std::is_standard_layout_v<Rgb16>,
              "a store row must be its channels, three per pixel, with nothing between");
static_assert(sizeof(ImgMod::PixelStore) == sizeof(Rgb16) * kStoreSize * kStoreSize,
              "the store's rows must follow each other with nothing between");

// Whether every pixel within `reach` rows and columns of (x, y) lies in the store.
constexpr bool withinStore(std::int32_t y, std::int32_t x, std::int32_t reach) {
    return y - reach >= 0 && x - reach >= 0 && y + reach < kStoreSize && x + reach < kStoreSize;
}

// The channels of consecutive records: 3 x records.size() of them.
inline std::span<const std::int16_t> channelsOf(std::span<const Rgb16> records) {
    return {reinterpret_cast<const std::int16_t*>(records.data()), 3 * records.size()};
}

// The channels of `pixels` pixels of store row y from column `first` on: 3 x pixels of them.
inline std::span<const std::int16_t> channelRow(const ImgMod& img, std::int32_t y,
                                                std::int32_t first, std::int32_t pixels) {
    assert(y >= 0 && y < kStoreSize && "a row of the store");
    assert(first >= 0 && pixels >= 0 && first + pixels <= kStoreSize &&
           "columns within the store's row");
    return channelsOf(
        std::span(img.PixelStore[static_cast<std::size_t>(y)])
            .subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(pixels)));
}

// The bytes of `rows` whole store rows from row `first` on, for code that picks records at
// computed distances.
inline std::span<const unsigned char> storeRowBytes(const ImgMod& img, std::int32_t first,
                                                    std::int32_t rows) {
    assert(first >= 0 && rows >= 0 && first + rows <= kStoreSize && "rows within the store");
    constexpr std::size_t kRowBytes = sizeof(Rgb16) * kStoreSize;
    const auto* store = reinterpret_cast<const unsigned char*>(&img.PixelStore);
    return {store + kRowBytes * static_cast<std::size_t>(first),
            kRowBytes * static_cast<std::size_t>(rows)};
}

}  // namespace imageproc
