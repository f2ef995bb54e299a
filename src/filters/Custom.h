#pragma once

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "filters/Outcome.h"
#include "filters/RecordRows.h"
#include "platform/numbers.h"
#include "state/ImgMod.h"

namespace imageproc {

class IntegerConvolution;
class RunEnvironment;

// The custom filter: a correlation of the stored neighbourhood with FilterKernel, the
// accumulator turned into a 16-bit integer after every term, then divided by FilterDivisor,
// offset by FilterBias and taken as an absolute value.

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

using Kernel = std::array<std::array<float, 5>, 5>;

// A custom filter's weights, divisor and bias, as a command-line step keeps its own.
struct CustomKernel {
    Kernel FilterKernel{};
    std::int16_t FilterDivisor = 1;
    std::int16_t FilterBias = 0;
};

// Where the rule reads the weights, divisor and bias at each use: the shared variables in the
// desktop program, where a command run inside the event pump may change them, or a step's own.
struct KernelSettings {
    const Kernel& FilterKernel;
    const std::int16_t& FilterDivisor;
    const std::int16_t& FilterBias;

    KernelSettings(const ImgMod& img)  // NOLINT(google-explicit-constructor)
        : FilterKernel(img.FilterKernel),
          FilterDivisor(img.FilterDivisor),
          FilterBias(img.FilterBias) {}
    KernelSettings(const CustomKernel& kernel)  // NOLINT(google-explicit-constructor)
        : FilterKernel(kernel.FilterKernel),
          FilterDivisor(kernel.FilterDivisor),
          FilterBias(kernel.FilterBias) {}
};

// The pixel rule, one pixel at a time and the reference for every faster form: every weight,
// the divisor and the bias read from the settings at each use, terms in the order of the grid
// (kernel rows from the top, columns from the left). radius is 1 (3 x 3, the centre weights
// only) or 2 (5 x 5).
struct ConvolutionRule {
    KernelSettings settings;
    std::int16_t radius;
    RecordRows records;

    // The desktop program's rule: the shared variables' settings and store.
    ConvolutionRule(const ImgMod& img, std::int16_t radius)
        : settings(img), radius(radius), records(img) {}
    ConvolutionRule(const KernelSettings& settings, std::int16_t radius, const RecordRows& records)
        : settings(settings), radius(radius), records(records) {}

    // For a pixel at least radius rows and columns inside the view. Defined here, so that the
    // row form's reference loop has it inline.
    Rgb16 operator()(int y, int x) const {
        assert((radius == 1 || radius == 2) && "a 3 x 3 or a 5 x 5 kernel");
        assert(records.holds(y, x, radius) && "the neighbourhood lies in the view");
        std::int16_t acc[3] = {0, 0, 0};
        for (int dy = -radius; dy <= radius; ++dy) {
            const Rgb16* row = records.row(y + dy);
            for (int dx = -radius; dx <= radius; ++dx) {
                const float w = settings.FilterKernel[dy + 2][dx + 2];
                const Rgb16& p = row[x + dx];
                for (int c = 0; c < 3; ++c)
                    acc[c] = accumulate(acc[c], p.c[c], w);
            }
        }
        Rgb16 out;
        for (int c = 0; c < 3; ++c)
            out.c[c] = finishChannel(acc[c], settings.FilterDivisor, settings.FilterBias);
        return out;
    }
};

// The row form: a whole row at once, pixel for pixel what ConvolutionRule gives. The weights,
// divisor and bias are read once per row, which is the same as reading them at each use: only
// the event pump, between rows, can change them.
//
// Where the processor has AVX2 and FMA it works on many output channels at once in double
// precision, rounding every step exactly as the rule does; rows it cannot prove identical that
// way (a zero divisor, a weight that is not finite or too small, see the source) go through the
// rule itself.
class ConvolutionRows {
public:
    enum class Engine {
        Automatic,  // vectors where the processor has them
        Reference,  // ConvolutionRule for every pixel
    };
    // How the last row was computed.
    enum class Path { Reference, Vector, VectorSaturating, Integer };

    explicit ConvolutionRows(Engine engine = Engine::Automatic);

    // out[x - x0] for the columns x0 to x1 of row y, which must lie at least radius pixels
    // inside the view; out holds at least x1 - x0 + 1 pixels.
    void computeRow(const KernelSettings& settings, const RecordRows& records, int radius, int y,
                    int x0, int x1, std::span<Rgb16> out);
    // The same over the shared variables' settings and store.
    void computeRow(const ImgMod& img, int radius, int y, int x0, int x1, std::span<Rgb16> out) {
        computeRow(img, img, radius, y, x0, x1, out);
    }

    Path lastPath() const { return lastPath_; }

    // Whether this build and processor take the vector path at all.
    static bool vectorsAvailable();

private:
    // The integer form of these settings, or null where they have none.
    const IntegerConvolution* integerFor(const KernelSettings& settings, int radius);

    bool useVectors_;
    Path lastPath_ = Path::Reference;
    std::vector<double> sources_;        // the 2r + 1 source rows, channels as doubles
    std::vector<std::int16_t> results_;  // the output channels, in store order
    // The integer form of the last settings it was asked for, made again when they change.
    std::shared_ptr<const IntegerConvolution> integer_;
    CustomKernel integerOf_;
    int integerRadius_ = 0;
};

// The rule for the frame, with the row form behind it.
class RowConvolutionRule {
public:
    RowConvolutionRule(const KernelSettings& settings, std::int16_t radius,
                       const RecordRows& records, ConvolutionRows& rows)
        : settings_(settings), radius_(radius), records_(records), rows_(rows) {}

    Rgb16 operator()(int y, int x) const {
        return ConvolutionRule(settings_, radius_, records_)(y, x);
    }

    // The rows the rule reads from now on.
    void readFrom(const RecordRows& records) { records_ = records; }

    // The colours of row y from column first to last, into line[first] to line[last].
    void row(int y, int first, int last, std::span<std::uint32_t> line);

private:
    KernelSettings settings_;
    std::int16_t radius_;
    RecordRows records_;
    ConvolutionRows& rows_;
    std::vector<Rgb16> pixels_;
};

inline constexpr std::string_view kCustomCaption = "Processing pixels...";

// The Custom Filter's run: the frame with the convolution of the given radius (1 for 3 x 3, 2 for
// 5 x 5) over the rows and columns radius to size - radius - 1, timed from start, which the
// command read before it.
Outcome Custom(RunEnvironment& env, const ImgMod& img, std::int16_t radius, double start);

}  // namespace imageproc
