#include "filters/Smooth.h"

#include <array>
#include <cassert>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/RecordRows.h"
#include "platform/Cpu.h"
#include "platform/Simd.h"
#include "platform/numbers.h"

namespace imageproc {

// Channels from -1 to 255 (what Open Image stores) keep the sum of nine far inside 16 bits.
Rgb16 SmoothRule::operator()(int y, int x) const {
    assert(records.holds(y, x, 1) && "the 3 x 3 block lies in the view");
    const Rgb16* above = records.row(y - 1);
    const Rgb16* here = records.row(y);
    const Rgb16* below = records.row(y + 1);
    Rgb16 out;
    for (int c = 0; c < 3; ++c) {
        const int sum = above[x - 1].c[c] + above[x].c[c] + above[x + 1].c[c] + here[x - 1].c[c] +
                        here[x].c[c] + here[x + 1].c[c] + below[x - 1].c[c] + below[x].c[c] +
                        below[x + 1].c[c];
        out.c[c] = numbers::toInt16(sum / 9.0);
    }
    return out;
}

// Column sums of the three rows, from column first - 1 to last + 1; each block sum is then three
// neighbouring column sums, one pixel (three channels) apart. The loops work on 16-bit lanes,
// which the compiler vectorises; nearestNinth is the division's integer form.
void SmoothRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                     std::span<std::uint32_t> line) const {
    inPieces(first, last, [&](std::int32_t from, std::int32_t to) { piece(y, from, to, line); });
}

namespace {

// The row form's two loops over a piece: inlined into each path below, so that the compiler
// vectorises them for the widest vectors that path may use.
[[gnu::always_inline]] inline void smoothPiece(std::span<const std::int16_t> above,
                                               std::span<const std::int16_t> here,
                                               std::span<const std::int16_t> below,
                                               std::span<std::uint32_t> line) {
    std::array<std::int16_t, 3 * kStoreSize> columns;
    for (std::size_t i = 0; i < here.size(); ++i) {
        columns[i] = static_cast<std::int16_t>(above[i] + here[i] + below[i]);
    }
    std::array<std::int16_t, 3 * kStoreSize> out;
    const std::size_t channels = 3 * line.size();
    for (std::size_t i = 0; i < channels; ++i) {
        const auto sum = static_cast<std::int16_t>(columns[i] + columns[i + 3] + columns[i + 6]);
        out[i] = numbers::nearestNinth(sum);
    }
    composeRow(std::span(out).first(channels), line);
}

#if IMAGEPROC_SIMD_AVX2
IMAGEPROC_TARGET_AVX2 void smoothPieceAvx2(std::span<const std::int16_t> above,
                                           std::span<const std::int16_t> here,
                                           std::span<const std::int16_t> below,
                                           std::span<std::uint32_t> line) {
    smoothPiece(above, here, below, line);
}
#endif

}  // namespace

void SmoothRule::piece(std::int32_t y, std::int32_t first, std::int32_t last,
                       std::span<std::uint32_t> line) const {
    const std::int32_t pixels = last - first + 1;
    const auto above = channelRow(records, y - 1, first - 1, pixels + 2);
    const auto here = channelRow(records, y, first - 1, pixels + 2);
    const auto below = channelRow(records, y + 1, first - 1, pixels + 2);
    const auto out = line.subspan(first, pixels);
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2)) {
        smoothPieceAvx2(above, here, below, out);
        return;
    }
#endif
    smoothPiece(above, here, below, out);
}

Outcome Smooth(RunEnvironment& env, const ImgMod& img) {
    return runFilter(env, img, {"Smoothing image ...", StartPoint::AfterProgress, 1},
                     SmoothRule{img});
}

}  // namespace imageproc
