#pragma once

#include <cstdint>
#include <span>

#include "filters/Outcome.h"
#include "filters/RecordRows.h"
#include "state/ImgMod.h"

namespace imageproc {

class RunEnvironment;

// Solarize: each channel of the pixel itself kept from 128 to 255 and inverted (255 - v)
// everywhere else.
struct SolarizeRule {
    RecordRows records;

    // The pixel rule, for a pixel of the store.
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

// The Solarize command: a filter run with SolarizeRule, rows and columns 1 to size - 2.
Outcome Solarize(RunEnvironment& env, const ImgMod& img);

}  // namespace imageproc
