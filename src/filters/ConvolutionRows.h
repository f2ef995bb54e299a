#pragma once

#include <cstdint>
#include <vector>

#include "filters/Convolution.h"
#include "state/ImgMod.h"

namespace imageproc {

// Computes a whole row of the convolution at once, pixel for pixel what ConvolutionRule gives.
// The weights, divisor and bias are read once per row, which is the same as reading them at
// each use: only the event pump, between rows, can change them.
//
// On a processor with AVX2 and FMA it works on many output channels at once in double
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
    enum class Path { Reference, Vector, VectorSaturating };

    explicit ConvolutionRows(Engine engine = Engine::Automatic);

    // out[x - x0] for the columns x0 to x1 of row y, which must lie at least radius pixels
    // inside the store.
    void computeRow(const ImgMod& img, int radius, int y, int x0, int x1, Rgb16* out);

    Path lastPath() const { return lastPath_; }

    // Whether this processor can take the vector path at all.
    static bool vectorsAvailable();

private:
    bool useVectors_;
    Path lastPath_ = Path::Reference;
    std::vector<double> sources_;        // the 2r + 1 source rows, channels as doubles
    std::vector<std::int16_t> results_;  // the output channels, in store order
};

// The rule for the frame, with a row form that computes a whole row at a time.
class RowConvolutionRule {
public:
    RowConvolutionRule(const ImgMod& img, std::int16_t radius, ConvolutionRows& rows)
        : img_(img), radius_(radius), rows_(rows) {}

    Rgb16 operator()(int y, int x) const { return ConvolutionRule{img_, radius_}(y, x); }

    // The colours of row y from column first to last, into line[first] to line[last].
    void row(int y, int first, int last, std::uint32_t* line);

private:
    const ImgMod& img_;
    std::int16_t radius_;
    ConvolutionRows& rows_;
    std::vector<Rgb16> pixels_;
};

}  // namespace imageproc
