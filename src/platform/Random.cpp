#include "platform/Random.h"

#include <cassert>

#include "platform/Cpu.h"
#include "platform/Simd.h"

namespace imageproc {

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
constexpr float kTwoToMinus24 = 1.0f / 16777216.0f;
}  // namespace

std::uint32_t Random::nextBits() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

float Random::toUnit(std::uint32_t bits) {
    return static_cast<float>(bits >> 8) * kTwoToMinus24;
}

// count steps x -> M x + C make one step x -> M' x + C' (modulo 2^64); M' and C' are built by
// squaring, one bit of count at a time (Brown, "Random number generation with arbitrary
// strides", 1994).
void Random::advance(std::uint64_t count) {
    drawn_ += count;
    std::uint64_t multiplier = 1, increment = 0;
    std::uint64_t stepMultiplier = kMultiplier, stepIncrement = kIncrement;
    for (; count > 0; count >>= 1) {
        if (count & 1u) {
            multiplier *= stepMultiplier;
            increment = increment * stepMultiplier + stepIncrement;
        }
        stepIncrement = (stepMultiplier + 1) * stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    state_ = multiplier * state_ + increment;
}

float Random::next() {
    ++drawn_;
    return toUnit(nextBits());
}

// fill() runs the sequence in 16 lanes where the processor has AVX2: they hold the states of 16
// consecutive numbers, and each moves 16 states on at a time. Sixteen steps x -> M x + C make one
// step x -> M16 x + C16 modulo 2^64, so each lane is again a multiply and an add; the lanes do not
// wait for each other, and the numbers come out in the sequence's order.
#if IMAGEPROC_SIMD_AVX2

namespace {

struct Step {
    std::uint64_t multiplier;
    std::uint64_t increment;
};

constexpr Step stepsOf(int count) {
    Step step{1, 0};
    for (int i = 0; i < count; ++i) {
        step = {step.multiplier * kMultiplier, step.increment * kMultiplier + kIncrement};
    }
    return step;
}

// a x b modulo 2^64 in each 64-bit lane from 32-bit products: the full product of the low halves,
// plus the two cross products, of which only the low 32 bits count and land in the high half.
// bSwapped is b with its halves exchanged.
IMAGEPROC_TARGET_AVX2 inline __m256i multiply(__m256i a, __m256i b, __m256i bSwapped) {
    const __m256i low = _mm256_mul_epu32(a, b);
    const __m256i cross = _mm256_mullo_epi32(a, bSwapped);  // lo(a) hi(b) | hi(a) lo(b)
    const __m256i highHalf = _mm256_set1_epi64x(static_cast<long long>(0xFFFFFFFF00000000ULL));
    return _mm256_add_epi64(_mm256_add_epi64(low, _mm256_slli_epi64(cross, 32)),
                            _mm256_and_si256(cross, highHalf));
}

// nextBits()'s output of each lane's state, in the lane's low 32 bits. Rotating the 32-bit
// value right is shifting it right with a copy of itself above it.
IMAGEPROC_TARGET_AVX2 inline __m256i outputs(__m256i old) {
    const __m256i xorShifted =
        _mm256_srli_epi64(_mm256_xor_si256(_mm256_srli_epi64(old, 18), old), 27);
    const __m256i doubled = _mm256_shuffle_epi32(xorShifted, _MM_SHUFFLE(2, 2, 0, 0));
    return _mm256_srlv_epi64(doubled, _mm256_srli_epi64(old, 59));
}

// Eight numbers from the outputs of a (numbers 0, 1, 4, 5) and b (numbers 2, 3, 6, 7).
IMAGEPROC_TARGET_AVX2 inline void storeUnits(float* out, __m256i a, __m256i b) {
    const __m256i bits = _mm256_castps_si256(_mm256_shuffle_ps(
        _mm256_castsi256_ps(outputs(a)), _mm256_castsi256_ps(outputs(b)), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256 units = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(bits, 8)),
                                       _mm256_set1_ps(kTwoToMinus24));
    _mm256_storeu_ps(out, units);
}

// The states of numbers n, n + 1, n + 4 and n + 5.
IMAGEPROC_TARGET_AVX2 inline __m256i lanes(const std::uint64_t* states, int n) {
    const auto at = [states](int i) { return static_cast<long long>(states[i]); };
    return _mm256_setr_epi64x(at(n), at(n + 1), at(n + 4), at(n + 5));
}

// Fills out[0..count) from state, 16 numbers a step, the last step's surplus dropped; returns
// the state after the numbers given.
IMAGEPROC_TARGET_AVX2 std::uint64_t fillAvx2(std::uint64_t state, float* out, std::size_t count) {
    std::uint64_t s[16];
    for (std::uint64_t& lane : s) {
        lane = state;
        state = state * kMultiplier + kIncrement;
    }
    __m256i v[4] = {lanes(s, 0), lanes(s, 2), lanes(s, 8), lanes(s, 10)};

    constexpr Step kSixteen = stepsOf(16);
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(kSixteen.multiplier));
    const __m256i mSwapped = _mm256_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256i c = _mm256_set1_epi64x(static_cast<long long>(kSixteen.increment));
    std::size_t done = 0;
    for (; done + 16 <= count; done += 16) {
        assert(done + 16 <= count && "two stores of eight numbers each, all within out");
        storeUnits(out + done, v[0], v[1]);
        storeUnits(out + done + 8, v[2], v[3]);
        for (__m256i& lane : v)
            lane = _mm256_add_epi64(multiply(lane, m, mSwapped), c);
    }
    // The states of the next 16 numbers as the lanes hold them; number n's is next[kLaneOf[n]].
    alignas(32) std::uint64_t next[16];
    for (int i = 0; i < 4; ++i)
        _mm256_store_si256(reinterpret_cast<__m256i*>(next + 4 * i), v[i]);
    constexpr int kLaneOf[16] = {0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15};
    const std::size_t rest = count - done;
    if (rest > 0) {
        alignas(32) float last[16];
        storeUnits(last, v[0], v[1]);
        storeUnits(last + 8, v[2], v[3]);
        for (std::size_t i = 0; i < rest; ++i)
            out[done + i] = last[i];
    }
    return next[kLaneOf[rest]];
}

}  // namespace

#endif

void Random::fill(std::span<float> out) {
    std::size_t done = 0;
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2) && out.size() >= 16) {
        state_ = fillAvx2(state_, out.data(), out.size());
        drawn_ += out.size();
        done = out.size();
    }
#endif
    for (; done < out.size(); ++done)
        out[done] = next();
}

}  // namespace imageproc
