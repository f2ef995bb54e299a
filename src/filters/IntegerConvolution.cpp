#include "filters/IntegerConvolution.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "platform/Simd.h"

namespace imageproc {

// Why the final value may be made with the divisor's reciprocal: the accumulator a is a whole
// number of at most 32767 in magnitude, the divisor d one of at most 32768 and the bias b one of
// at most 32768, so v = a / d + b = n / |d| for a whole n, and |v| <= 65536. The rule rounds
// a / d, then its sum with b, in double precision, and rounds |v| to the nearest integer, ties to
// even. Where v is a whole number or a half, both of its roundings are exact. Elsewhere v lies at
// least 1 / (2 |d|) >= 2^-16 from every half, and the two roundings move it by less than 2^-36,
// so its nearest integer is kept. fma(a, 1 / d, b) rounds once, after an error of at most 2^-38
// from the reciprocal's own rounding: it too lies within 2^-36 of v, and gives v's integer
// wherever v is not a half. v is a half only where 2n / |d| is odd, which needs |d| even; an even
// |d| that is a power of two has an exact reciprocal, and with any other even |d| the final
// value takes the rule's own division and sum.
//
// In single precision, fma(a, 1 / d, b) lies within |v| x 2^-23 of v: 2^-24 from the reciprocal,
// as much again from the one rounding. With |a| at most A, |v| |d| is at most A + |b| |d|, and
// where that is at most 2^21 the error stays below 1 / (4 |d|), within the same margin.

std::optional<IntegerConvolution> IntegerConvolution::of(const KernelSettings& settings,
                                                         int radius) {
    assert((radius == 1 || radius == 2) && "a 3 x 3 or a 5 x 5 kernel");
    if (settings.FilterDivisor == 0) return std::nullopt;
    IntegerConvolution made;
    made.radius_ = radius;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const float w = settings.FilterKernel[dy + 2][dx + 2];
            if (!std::isfinite(w) || std::trunc(w) != w || std::fabs(w) > 32767.0f)
                return std::nullopt;
            if (w == 0.0f) continue;
            const auto weight = static_cast<std::int16_t>(w);
            made.terms_[made.count_++] = {weight, dy + radius, 3 * (dx + radius)};
            made.weightSum_ += std::abs(weight);
        }
    }
    std::stable_sort(made.terms_.begin(), made.terms_.begin() + made.count_,
                     [](const Term& a, const Term& b) { return a.weight < b.weight; });
    made.divisor_ = settings.FilterDivisor;
    made.bias_ = settings.FilterBias;
    const std::int32_t magnitude = std::abs(std::int32_t{made.divisor_});
    made.byReciprocal_ = (magnitude & 1) != 0 || (magnitude & (magnitude - 1)) == 0;
    return made;
}

#if IMAGEPROC_SIMD_AVX2
namespace {

// Where each term reads in the row being made, and the runs of terms of one weight.
struct Reads {
    const std::int16_t* at[25];
    std::int16_t weights[25];  // of run g
    std::size_t ends[25];      // the term after run g's last
    std::size_t runs = 0;
};

IMAGEPROC_TARGET_AVX2 inline __m256i load16(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The accumulators of kVectors x 16 lanes from lane i on: each run of terms of one weight summed,
// then multiplied by it (a weight of 1 or -1 added or taken away).
template <int kVectors>
IMAGEPROC_TARGET_AVX2 inline void sums(const Reads& reads, std::size_t i, __m256i* acc) {
    for (int v = 0; v < kVectors; ++v)
        acc[v] = _mm256_setzero_si256();
    std::size_t t = 0;
    for (std::size_t g = 0; g < reads.runs; ++g) {
        __m256i group[kVectors];
        const std::int16_t* p = reads.at[t] + i;
        for (int v = 0; v < kVectors; ++v)
            group[v] = load16(p + 16 * v);
        for (++t; t < reads.ends[g]; ++t) {
            p = reads.at[t] + i;
            for (int v = 0; v < kVectors; ++v)
                group[v] = _mm256_add_epi16(group[v], load16(p + 16 * v));
        }
        const std::int16_t weight = reads.weights[g];
        if (weight == 1) {
            for (int v = 0; v < kVectors; ++v)
                acc[v] = _mm256_add_epi16(acc[v], group[v]);
        } else if (weight == -1) {
            for (int v = 0; v < kVectors; ++v)
                acc[v] = _mm256_sub_epi16(acc[v], group[v]);
        } else {
            const __m256i w = _mm256_set1_epi16(weight);
            for (int v = 0; v < kVectors; ++v)
                acc[v] = _mm256_add_epi16(acc[v], _mm256_mullo_epi16(group[v], w));
        }
    }
}

using Finish = IntegerConvolution::Finish;

struct Final {
    __m256d divisor;  // d, or 1 / d by reciprocal
    __m256d bias;
    __m256 single;  // 1 / d, for Finish::Single
    __m256 singleBias;
};

// |a / d + b| of four accumulators, to the nearest integer (in the processor's rounding, nearest
// with ties to even); at most 65536, which the packing below saturates to 32767.
template <Finish kFinish>
IMAGEPROC_TARGET_AVX2 inline __m128i finishFour(__m128i acc, const Final& f) {
    const __m256d a = _mm256_cvtepi32_pd(acc);
    const __m256d v = kFinish == Finish::Double
                          ? _mm256_fmadd_pd(a, f.divisor, f.bias)
                          : _mm256_add_pd(_mm256_div_pd(a, f.divisor), f.bias);
    return _mm256_cvtpd_epi32(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v));
}

// The same of eight, in single precision.
IMAGEPROC_TARGET_AVX2 inline __m256i finishEight(__m128i acc, const Final& f) {
    const __m256 v =
        _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(acc)), f.single, f.singleBias);
    return _mm256_cvtps_epi32(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), v));
}

template <Finish kFinish>
IMAGEPROC_TARGET_AVX2 inline void finishSixteen(__m256i acc, const Final& f, std::int16_t* out) {
    const __m128i low = _mm256_castsi256_si128(acc);
    const __m128i high = _mm256_extracti128_si256(acc, 1);
    if constexpr (kFinish == Finish::Single) {
        // The packing interleaves the halves' quarters: 0 to 3 of low, 0 to 3 of high, then the
        // rest; the permutation puts them back in order.
        const __m256i packed = _mm256_packs_epi32(finishEight(low, f), finishEight(high, f));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    } else {
        const __m128i n0 = finishFour<kFinish>(_mm_cvtepi16_epi32(low), f);
        const __m128i n1 = finishFour<kFinish>(_mm_cvtepi16_epi32(_mm_srli_si128(low, 8)), f);
        const __m128i n2 = finishFour<kFinish>(_mm_cvtepi16_epi32(high), f);
        const __m128i n3 = finishFour<kFinish>(_mm_cvtepi16_epi32(_mm_srli_si128(high, 8)), f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(n0, n1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_packs_epi32(n2, n3));
    }
}

// Lanes 0 to lanes - 1, 64 a pass, then 16; a last piece of fewer than 16 is made again from 16
// before the row's end (the same values), so every load stays within the row's neighbours.
template <Finish kFinish>
IMAGEPROC_TARGET_AVX2 void sumRow(const Reads& reads, std::size_t lanes, double divisor,
                                  double bias, std::int16_t* out) {
    assert(lanes >= 16 && "a vector of lanes at least");
    const Final f{_mm256_set1_pd(kFinish == Finish::Division ? divisor : 1.0 / divisor),
                  _mm256_set1_pd(bias), _mm256_set1_ps(static_cast<float>(1.0 / divisor)),
                  _mm256_set1_ps(static_cast<float>(bias))};
    std::size_t i = 0;
    __m256i acc[4];
    for (; i + 64 <= lanes; i += 64) {
        sums<4>(reads, i, acc);
        for (int v = 0; v < 4; ++v)
            finishSixteen<kFinish>(acc[v], f, out + i + 16 * v);
    }
    for (; i < lanes; i += 16) {
        i = std::min(i, lanes - 16);
        sums<1>(reads, i, acc);
        finishSixteen<kFinish>(acc[0], f, out + i);
    }
}

IMAGEPROC_TARGET_AVX2 int largestOf(std::span<const std::int16_t> channels) {
    __m256i largest = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 16 <= channels.size(); i += 16) {
        // |-32768| is 32768 as an unsigned lane.
        largest = _mm256_max_epu16(largest, _mm256_abs_epi16(load16(channels.data() + i)));
    }
    alignas(32) std::uint16_t lanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), largest);
    int result = *std::max_element(std::begin(lanes), std::end(lanes));
    for (; i < channels.size(); ++i)
        result = std::max(result, std::abs(static_cast<int>(channels[i])));
    return result;
}

}  // namespace
#endif

int IntegerConvolution::largestChannel(const RecordRows& records, int y, int x0, int x1) const {
    int largest = 0;
    const int pixels = x1 - x0 + 1 + 2 * radius_;
    for (int dy = -radius_; dy <= radius_; ++dy) {
        const auto channels = channelRow(records, y + dy, x0 - radius_, pixels);
#if IMAGEPROC_SIMD_AVX2
        largest = std::max(largest, largestOf(channels));
#else
        for (const std::int16_t c : channels)
            largest = std::max(largest, std::abs(static_cast<int>(c)));
#endif
    }
    return largest;
}

IntegerConvolution::Finish IntegerConvolution::finishFor(int largest) const {
    if (!byReciprocal_) return Finish::Division;
    const std::int64_t most =
        largest * weightSum_ + std::int64_t{std::abs(bias_)} * std::abs(divisor_);
    return most <= kSingleMost ? Finish::Single : Finish::Double;
}

void IntegerConvolution::computeRow(const RecordRows& records, int y, int x0, int x1,
                                    [[maybe_unused]] int largest, std::int16_t* out) const {
    const int pixels = x1 - x0 + 1;
    const std::int16_t* rows[5];
    for (int dy = 0; dy <= 2 * radius_; ++dy)
        rows[dy] = channelRow(records, y + dy - radius_, x0 - radius_, pixels + 2 * radius_).data();
    const std::size_t lanes = 3 * static_cast<std::size_t>(pixels);
#if IMAGEPROC_SIMD_AVX2
    if (lanes >= 16) {
        Reads reads;
        for (std::size_t t = 0; t < count_; ++t) {
            reads.at[t] = rows[terms_[t].row] + terms_[t].offset;
            if (reads.runs == 0 || reads.weights[reads.runs - 1] != terms_[t].weight)
                reads.weights[reads.runs++] = terms_[t].weight;
            reads.ends[reads.runs - 1] = t + 1;
        }
        switch (finishFor(largest)) {
            case Finish::Single:
                sumRow<Finish::Single>(reads, lanes, divisor_, bias_, out);
                break;
            case Finish::Double:
                sumRow<Finish::Double>(reads, lanes, divisor_, bias_, out);
                break;
            case Finish::Division:
                sumRow<Finish::Division>(reads, lanes, divisor_, bias_, out);
                break;
        }
        return;
    }
#endif
    // A row of a few pixels: the same sums one lane at a time, finished as the rule finishes.
    for (std::size_t i = 0; i < lanes; ++i) {
        std::int32_t acc = 0;
        for (std::size_t t = 0; t < count_; ++t)
            acc += terms_[t].weight * rows[terms_[t].row][terms_[t].offset + i];
        out[i] = finishChannel(static_cast<std::int16_t>(acc), divisor_, bias_);
    }
}

}  // namespace imageproc
