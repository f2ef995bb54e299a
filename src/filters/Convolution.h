#pragma once

#include <cmath>
#include <cstdint>

#include "platform/numbers.h"
#include "state/ImgMod.h"

// The custom filter's pixel rule: a correlation of the stored neighbourhood with FilterKernel,
// the accumulator turned into a 16-bit integer after every term.

namespace imageproc {

// One term: the accumulator plus channel x weight, nearest 16-bit integer, ties to even. The
// product and the sum are exact in double for these operands, so this conversion is the only
// rounding. A step beyond the 16-bit range saturates at -32768 or 32767 (numbers::toInt16
// decides that, for every step and every final value alike).
inline std::int16_t accumulate(std::int16_t acc, std::int16_t channel, float weight) {
    return numbers::toInt16(channel * static_cast<double>(weight) + acc);
}

// The channel's result: |acc / divisor + bias|, the quotient first, then the bias, the absolute
// value and the conversion. A result beyond 32767 saturates there and shows as 255.
inline std::int16_t finishChannel(std::int16_t acc, std::int16_t divisor, std::int16_t bias) {
    return numbers::toInt16(std::fabs(acc / static_cast<double>(divisor) + bias));
}

// The rule as written: every weight, the divisor and the bias read from the shared state at
// each use, terms in the order of the grid (kernel rows from the top, columns from the left).
// radius is 1 (3 x 3, the centre weights only) or 2 (5 x 5).
struct ConvolutionRule {
    const ImgMod& img;
    std::int16_t radius;

    Rgb16 operator()(int y, int x) const {
        std::int16_t acc[3] = {0, 0, 0};
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const float w = img.FilterKernel[dy + 2][dx + 2];
                const Rgb16& p = img.PixelStore[y + dy][x + dx];
                for (int c = 0; c < 3; ++c)
                    acc[c] = accumulate(acc[c], p.c[c], w);
            }
        }
        Rgb16 out;
        for (int c = 0; c < 3; ++c)
            out.c[c] = finishChannel(acc[c], img.FilterDivisor, img.FilterBias);
        return out;
    }
};

}  // namespace imageproc
