#include "platform/Random.h"

#include "platform/Cpu.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

float Random::next() {
    ++drawn_;
    return static_cast<float>(nextBits() >> 8) * kTwoToMinus24;
}

// fill() runs the sequence in 16 interleaved lanes where the processor has AVX2: lane i holds
// state n + i and moves 16 states on at a time. Sixteen steps x -> M x + C make one step
// x -> M16 x + C16 modulo 2^64, so each lane is again a multiply and an add; the lanes do not
// wait for each other, and the numbers come out in the sequence's order.
#if defined(__x86_64__)

namespace {

#define IMAGEPROC_AVX2 __attribute__((target("avx2")))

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
IMAGEPROC_AVX2 inline __m256i multiply(__m256i a, __m256i b, __m256i bSwapped) {
    const __m256i low = _mm256_mul_epu32(a, b);
    const __m256i cross = _mm256_mullo_epi32(a, bSwapped);  // lo(a) hi(b) | hi(a) lo(b)
    const __m256i highHalf = _mm256_set1_epi64x(static_cast<long long>(0xFFFFFFFF00000000ULL));
    return _mm256_add_epi64(_mm256_add_epi64(low, _mm256_slli_epi64(cross, 32)),
                            _mm256_and_si256(cross, highHalf));
}

// nextBits()'s output of each lane's state, in the lane's low 32 bits. Rotating the 32-bit
// value right is shifting it right with a copy of itself above it.
IMAGEPROC_AVX2 inline __m256i outputs(__m256i old) {
    const __m256i xorShifted =
        _mm256_srli_epi64(_mm256_xor_si256(_mm256_srli_epi64(old, 18), old), 27);
    const __m256i doubled = _mm256_shuffle_epi32(xorShifted, _MM_SHUFFLE(2, 2, 0, 0));
    return _mm256_srlv_epi64(doubled, _mm256_srli_epi64(old, 59));
}

// Eight numbers from the outputs of a (numbers 0, 1, 4, 5) and b (numbers 2, 3, 6, 7).
IMAGEPROC_AVX2 inline void storeUnits(float* out, __m256i a, __m256i b) {
    const __m256i bits = _mm256_castps_si256(_mm256_shuffle_ps(
        _mm256_castsi256_ps(outputs(a)), _mm256_castsi256_ps(outputs(b)), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256 units = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(bits, 8)),
                                       _mm256_set1_ps(kTwoToMinus24));
    _mm256_storeu_ps(out, units);
}

// The states of numbers n, n + 1, n + 4 and n + 5.
IMAGEPROC_AVX2 inline __m256i lanes(const std::uint64_t* states, int n) {
    const auto at = [states](int i) { return static_cast<long long>(states[i]); };
    return _mm256_setr_epi64x(at(n), at(n + 1), at(n + 4), at(n + 5));
}

// Fills out[0..blocks x 16) from state; returns the state after them.
IMAGEPROC_AVX2 std::uint64_t fillBlocksAvx2(std::uint64_t state, float* out, std::size_t blocks) {
    std::uint64_t s[16];
    for (std::uint64_t& lane : s) {
        lane = state;
        state = state * kMultiplier + kIncrement;
    }
    __m256i v0 = lanes(s, 0), v1 = lanes(s, 2), v2 = lanes(s, 8), v3 = lanes(s, 10);

    constexpr Step kSixteen = stepsOf(16);
    const __m256i m = _mm256_set1_epi64x(static_cast<long long>(kSixteen.multiplier));
    const __m256i mSwapped = _mm256_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256i c = _mm256_set1_epi64x(static_cast<long long>(kSixteen.increment));
    for (std::size_t block = 0; block < blocks; ++block, out += 16) {
        storeUnits(out, v0, v1);
        storeUnits(out + 8, v2, v3);
        v0 = _mm256_add_epi64(multiply(v0, m, mSwapped), c);
        v1 = _mm256_add_epi64(multiply(v1, m, mSwapped), c);
        v2 = _mm256_add_epi64(multiply(v2, m, mSwapped), c);
        v3 = _mm256_add_epi64(multiply(v3, m, mSwapped), c);
    }
    return static_cast<std::uint64_t>(_mm256_extract_epi64(v0, 0));  // the state of number 0
}

}  // namespace

#endif

void Random::fill(std::span<float> out) {
    std::size_t done = 0;
#if defined(__x86_64__)
    if (cpu::hasAvx2() && out.size() >= 16) {
        const std::size_t blocks = out.size() / 16;
        state_ = fillBlocksAvx2(state_, out.data(), blocks);
        drawn_ += blocks * 16;
        done = blocks * 16;
    }
#endif
    for (; done < out.size(); ++done)
        out[done] = next();
}

}  // namespace imageproc
