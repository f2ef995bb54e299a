#pragma once

#include <cstdint>
#include <span>

#include "filters/Outcome.h"
#include "filters/RecordRows.h"
#include "platform/numbers.h"
#include "state/ImgMod.h"

namespace imageproc {

class Random;
class RunEnvironment;

// A draw r in [0, 1) as an offset of -2 to 2: r x 4 - 2 rounded to nearest, ties to even, so
// -2 and 2 are half as likely as the others.
inline std::int16_t diffuseOffset(float r) {
    return numbers::toInt16(r * 4.0 - 2);
}

// Diffuse: each pixel takes the colour of a store pixel picked at random within two rows and
// two columns of it; two draws per pixel, the row offset first.
struct DiffuseRule {
    RecordRows records;
    Random& random;

    // The pixel rule, for a pixel at least two rows and columns inside the store.
    Rgb16 operator()(int y, int x) const;

    // The row form: both draws of every pixel of the row at once, in the frame's order, and the
    // colours of columns first to last of row y into line[first..last], exactly as the pixel
    // rule would draw and give them one pixel after the other.
    void row(std::int32_t y, std::int32_t first, std::int32_t last,
             std::span<std::uint32_t> line) const;

private:
    // The row form over a piece of a row, at most kRowPiece pixels.
    void piece(std::int32_t y, std::int32_t first, std::int32_t last,
               std::span<std::uint32_t> line) const;
};

// The row form's first step: for each of `pixels` pixels, from its two draws (row offset, then
// column offset, pixel after pixel), the distance in bytes from the pixel's own record to the one
// the offsets pick, in rows `stride` records apart.
void diffuseDistances(const float* draws, std::int32_t pixels, std::int32_t* distance,
                      std::ptrdiff_t stride = kStoreSize);

// The Diffuse command: a filter run with DiffuseRule, rows and columns 2 to size - 3, drawing
// from the program's sequence.
Outcome Diffuse(RunEnvironment& env, const ImgMod& img, Random& random);

}  // namespace imageproc
