#pragma once

#include <cstdint>
#include <span>

namespace imageproc {

// The program-wide sequence of uniform random numbers in [0, 1).
//
// Algorithm: PCG32 (permuted congruential generator, XSH RR variant: a 64-bit linear
// congruential state with multiplier 6364136223846793005 and increment 1442695040888963407,
// output by a xorshift of the high bits and a rotation by the top five bits). Each draw takes the
// top 24 bits of one 32-bit output times 2^-24, so every draw is an exact single-precision value
// from 0 to 1 - 2^-24 and never 1.0.
//
// The program never seeds it: a new sequence always starts from the same fixed state, so every
// program start (and every headless session) draws the same numbers.
class Random {
public:
    static constexpr std::uint64_t kStartState = 0x853c49e6748fea9bULL;

    // The next number of the sequence.
    float next();

    // A draw from 32 random bits: their top 24 bits times 2^-24. All 32 bits set give the
    // largest draw, 1 - 2^-24.
    static float toUnit(std::uint32_t bits);

    // The next out.size() numbers of the sequence, exactly as that many calls of next() would
    // give them, computed several at a time.
    void fill(std::span<float> out);

    // Moves the sequence on by count numbers, exactly as count calls of next() would, in
    // O(log count) steps: any band of a picture, or any step of a chain, can start at its own
    // draw.
    void advance(std::uint64_t count);

    // How many numbers have been drawn since the start.
    std::uint64_t drawn() const { return drawn_; }

private:
    std::uint32_t nextBits();

    std::uint64_t state_ = kStartState;
    std::uint64_t drawn_ = 0;
};

}  // namespace imageproc
