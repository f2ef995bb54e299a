#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "filters/Custom.h"
#include "filters/RecordRows.h"

namespace imageproc {

// The custom filter's row form for a kernel of whole weights, in 16-bit lanes.
//
// With whole weights every product and every sum of the rule's accumulation is a whole number,
// so none of its steps rounds; where the rows' largest channel times the sum of the weights'
// magnitudes stays within 16 bits, none saturates either, and the accumulator is the plain sum
// of the terms, in any order: terms of the same weight are added first and multiplied once, and
// zero weights are left out. The final value |acc / divisor + bias| is rounded to the nearest
// integer as the rule rounds it (see the source for why the reciprocal gives the same integer).
class IntegerConvolution {
public:
    // The kernel's terms, or nothing when a weight of the radius's square is not a whole number
    // of at most 32767 in magnitude, or the divisor is 0.
    static std::optional<IntegerConvolution> of(const KernelSettings& settings, int radius);

    // Whether rows whose channels are at most `largest` in magnitude keep every step within 16
    // bits.
    bool exactFor(int largest) const { return std::int64_t{largest} * weightSum_ <= 32767; }

    // The largest magnitude among the channels that row y's columns x0 to x1 read.
    int largestChannel(const RecordRows& records, int y, int x0, int x1) const;

    // The channels of columns x0 to x1 of row y into out, 3 x (x1 - x0 + 1) of them, each the
    // rule's; the row's channels must be at most `largest` in magnitude, which exactFor must
    // allow. Takes AVX2 for rows of 6 pixels or more.
    void computeRow(const RecordRows& records, int y, int x0, int x1, int largest,
                    std::int16_t* out) const;

    // How the final value is made (see the source).
    enum class Finish {
        Single,    // by the reciprocal in single precision, where the values are small enough
        Double,    // by the reciprocal in double precision
        Division,  // as the rule makes it: an even divisor other than a power of two
    };
    Finish finishFor(int largest) const;

private:
    static constexpr std::int64_t kSingleMost = std::int64_t{1} << 21;

    IntegerConvolution() = default;

    // A term: its weight, and where it reads, as a source row (0 to 2 radius) and a channel
    // offset (3 dx, dx from 0 to 2 radius). Terms of the same weight follow each other.
    struct Term {
        std::int16_t weight;
        std::int32_t row;
        std::int32_t offset;
    };

    int radius_ = 1;
    std::int64_t weightSum_ = 0;
    std::int16_t divisor_ = 1;
    std::int16_t bias_ = 0;
    bool byReciprocal_ = true;
    std::array<Term, 25> terms_{};
    std::size_t count_ = 0;
};

}  // namespace imageproc
