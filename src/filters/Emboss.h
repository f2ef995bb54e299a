#pragma once

#include <cstdint>
#include <span>

#include "filters/Outcome.h"
#include "filters/RecordRows.h"
#include "state/ImgMod.h"

namespace imageproc {

class RunEnvironment;

// Emboss: |S - lower-right + 128| for each channel, not limited: 256 to 383 count as 255 in the
// colour.
struct EmbossRule {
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

// The Emboss command: a filter run with EmbossRule, rows and columns 1 to size - 2.
Outcome Emboss(RunEnvironment& env, const ImgMod& img);

}  // namespace imageproc
