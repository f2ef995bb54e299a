#pragma once

#include <cstdint>
#include <span>

#include "filters/Outcome.h"
#include "filters/RecordRows.h"
#include "state/ImgMod.h"

namespace imageproc {

class RunEnvironment;

// Sharpen: each pixel pushed away from its upper-left neighbour, 1.5 S - 0.5 upper-left, ties
// to even, then limited to 0..255.
struct SharpenRule {
    RecordRows records;

    // The pixel rule, for a pixel at least one row and column inside the store.
    Rgb16 operator()(int y, int x) const;

    // The row form: the colours of columns first to last of row y into line[first..last],
    // exactly as composing operator()'s channels pixel by pixel would give them.
    void row(std::int32_t y, std::int32_t first, std::int32_t last,
             std::span<std::uint32_t> line) const;

private:
    // The row form over a piece of a row, at most kRowPiece pixels.
    void piece(std::int32_t y, std::int32_t first, std::int32_t last,
               std::span<std::uint32_t> line) const;
};

// The Sharpen command: a filter run with SharpenRule, rows and columns 1 to size - 2.
Outcome Sharpen(RunEnvironment& env, const ImgMod& img);

}  // namespace imageproc
