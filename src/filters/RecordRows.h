#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "state/ImgMod.h"

// What a pixel rule reads: a view of record rows. The desktop program hands its rules the whole
// store, 801 rows of 801 records; the command line a band of a picture's rows with the rows
// around it that its rules reach. Every read is asserted to lie in the view, once per row,
// instead of being left to the callers' arithmetic.

namespace imageproc {

static_assert(sizeof(Rgb16) == 3 * sizeof(std::int16_t) && std::is_standard_layout_v<Rgb16>,
              "a row of records must be its channels, three per pixel, with nothing between");
static_assert(sizeof(ImgMod::PixelStore) == sizeof(Rgb16) * kStoreSize * kStoreSize,
              "the store's rows must follow each other with nothing between");

// Rows firstRow to lastRow of records, columns 0 to columns - 1 of each, one row `stride`
// records after the other. A row holds `stride` records in memory, so a vector load may read a
// few bytes past the last column when the stride leaves room for them.
struct RecordRows {
    const Rgb16* top = nullptr;  // record (0, firstRow)
    std::ptrdiff_t stride = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = -1;
    std::int32_t columns = 0;
    // No channel's magnitude exceeds it: 255 where the records were made from a picture's pixels
    // (channelsOf), 32768, anything, where that is not known.
    std::int32_t largest = 32768;

    RecordRows() = default;
    RecordRows(const Rgb16* top, std::ptrdiff_t stride, std::int32_t firstRow, std::int32_t lastRow,
               std::int32_t columns, std::int32_t largest = 32768)
        : top(top),
          stride(stride),
          firstRow(firstRow),
          lastRow(lastRow),
          columns(columns),
          largest(largest) {}
    // The whole store, as the desktop program's rules read it (an implicit conversion, so that a
    // rule made from the shared variables reads their store).
    RecordRows(const ImgMod& img)  // NOLINT(google-explicit-constructor)
        : top(&img.PixelStore[0][0]),
          stride(kStoreSize),
          firstRow(0),
          lastRow(kStoreSize - 1),
          columns(kStoreSize) {}

    // Whether every record within `reach` rows and columns of (x, y) lies in the view.
    constexpr bool holds(std::int32_t y, std::int32_t x, std::int32_t reach) const {
        return y - reach >= firstRow && x - reach >= 0 && y + reach <= lastRow &&
               x + reach < columns;
    }

    const Rgb16* row(std::int32_t y) const {
        assert(y >= firstRow && y <= lastRow && "a row of the view");
        return top + (y - firstRow) * stride;
    }
    const Rgb16& at(std::int32_t y, std::int32_t x) const {
        assert(x >= 0 && x < columns && "a column of the view");
        return row(y)[x];
    }
};

// The channels of consecutive records: 3 x records.size() of them.
inline std::span<const std::int16_t> recordChannels(std::span<const Rgb16> records) {
    return {reinterpret_cast<const std::int16_t*>(records.data()), 3 * records.size()};
}

// The channels of `pixels` records of row y from column `first` on: 3 x pixels of them.
inline std::span<const std::int16_t> channelRow(const RecordRows& rows, std::int32_t y,
                                                std::int32_t first, std::int32_t pixels) {
    assert(first >= 0 && pixels >= 0 && first + pixels <= rows.columns &&
           "columns within the view's row");
    return recordChannels(std::span(rows.row(y) + first, static_cast<std::size_t>(pixels)));
}

// The bytes of `count` whole rows from row `first` on, each `stride` records, for code that
// picks records at computed distances.
inline std::span<const unsigned char> recordRowBytes(const RecordRows& rows, std::int32_t first,
                                                     std::int32_t count) {
    assert(count >= 1 && first >= rows.firstRow && first + count - 1 <= rows.lastRow &&
           "rows within the view");
    return {
        reinterpret_cast<const unsigned char*>(rows.row(first)),
        sizeof(Rgb16) * static_cast<std::size_t>(rows.stride) * static_cast<std::size_t>(count)};
}

// A long row in pieces: part(first, last) for consecutive pieces of first..last of at most
// kRowPiece pixels each, so that a row form's scratch stays within the store's width whatever
// the picture's. Every rule's pixels are independent of each other, and Diffuse draws its numbers
// in the same order piece after piece.
inline constexpr std::int32_t kRowPiece = kStoreSize - 2;

template <class Part>
void inPieces(std::int32_t first, std::int32_t last, Part&& part) {
    for (std::int32_t from = first; from <= last; from += kRowPiece) {
        const std::int32_t to = last - from >= kRowPiece ? from + kRowPiece - 1 : last;
        part(from, to);
    }
}

}  // namespace imageproc
