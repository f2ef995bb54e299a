#include "filters/Custom.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/IntegerConvolution.h"
#include "filters/RecordRows.h"
#include "platform/Cpu.h"
#include "platform/Simd.h"

namespace imageproc {

// The row form.
//
// How its vector path stays identical to ConvolutionRule:
//
// Each output channel is one lane; the lanes of a row are the store's channels in memory order,
// so the term (dy, dx) of every lane reads the source row y + dy shifted by 3 dx channels.
//
// A step of the rule is acc' = toInt16(p w + acc). The lanes keep A = acc + M with
// M = 1.5 x 2^52: doubles from 2^52 to 2^53 are the integers, so one fused multiply-add
// p w + A rounds the exact sum to the nearest integer, ties to even, which is the step's
// conversion. It equals the rule's double sum rounded afterwards whenever that sum is exact or
// saturates either way: with every weight 0 or at least 2^-13 in magnitude, p w is a multiple of
// 2^-36, and any sum below 2^16 in magnitude fits in 53 bits; larger sums saturate in both.
// Saturation is a clamp of A to M - 32768 .. M + 32767 after every step, and it is left out when
// the row's largest channel and the weights prove that no step can reach the limits.
//
// The final value |acc / divisor + bias| takes the same double operations as the rule, and the
// conversion to an integer rounds in the processor's default mode, nearest with ties to even,
// which the program never changes.

namespace {

[[maybe_unused]] constexpr double kMagic = 6755399441055744.0;  // 1.5 x 2^52
constexpr int kBlock = 32;  // lanes per pass: 8 vectors of 4 doubles
constexpr float kSmallestExactWeight = 0x1p-13f;
constexpr double kSafeSum = 32000.0;  // below 32767.5 with room for the bound's own rounding

struct RowJob {
    const double* sources[5];  // source row dy + r, starting at the first neighbour's channel 0
    std::size_t stride;        // doubles in each source row
    double weights[25];        // in the order of the terms
    double divisor;
    double bias;
    std::size_t lanes;  // output channels, a multiple of kBlock
};

// Whether the vector path gives the rule's exact results with these weights and divisor.
bool vectorExact(const KernelSettings& settings, int radius) {
    if (settings.FilterDivisor == 0) return false;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const float w = settings.FilterKernel[dy + 2][dx + 2];
            if (!std::isfinite(w)) return false;
            if (w != 0.0f && std::fabs(w) < kSmallestExactWeight) return false;
        }
    }
    return true;
}

void referenceRow(const KernelSettings& settings, const RecordRows& records, int radius, int y,
                  int x0, int x1, std::span<Rgb16> out) {
    const ConvolutionRule rule(settings, static_cast<std::int16_t>(radius), records);
    for (int x = x0; x <= x1; ++x)
        out[static_cast<std::size_t>(x - x0)] = rule(y, x);
}

}  // namespace

// The row form's vector path.

#if IMAGEPROC_SIMD_AVX2
namespace {

template <int kSide, bool kSaturate>
IMAGEPROC_TARGET_AVX2 void sumRow(const RowJob& job, std::int16_t* out) {
    const __m256d magic = _mm256_set1_pd(kMagic);
    const __m256d low = _mm256_set1_pd(kMagic - 32768.0);
    const __m256d high = _mm256_set1_pd(kMagic + 32767.0);
    const __m256d divisor = _mm256_set1_pd(job.divisor);
    const __m256d bias = _mm256_set1_pd(job.bias);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m128i largest = _mm_set1_epi32(32767);

    // The row pointers advance with the block, so every load is a pointer plus a constant.
    const double* rows[kSide];
    for (int dy = 0; dy < kSide; ++dy)
        rows[dy] = job.sources[dy];
    for (std::size_t i = 0; i < job.lanes; i += kBlock) {
        // The block's loads reach 3 (side - 1) channels past its lanes: the neighbours on the
        // right, which the source rows hold.
        assert(i + kBlock + 3 * (kSide - 1) <= job.stride && "the block's loads, in its rows");
        __m256d a[8];
        for (auto& v : a)
            v = magic;
        for (int dy = 0; dy < kSide; ++dy) {
            const double* row = rows[dy];
            rows[dy] += kBlock;
            for (int dx = 0; dx < kSide; ++dx) {
                const __m256d w = _mm256_broadcast_sd(&job.weights[dy * kSide + dx]);
                const double* p = row + 3 * dx;
                for (int j = 0; j < 8; ++j)
                    a[j] = _mm256_fmadd_pd(_mm256_loadu_pd(p + 4 * j), w, a[j]);
                if constexpr (kSaturate) {
                    for (auto& v : a)
                        v = _mm256_min_pd(_mm256_max_pd(v, low), high);
                }
            }
        }
        __m128i n[8];
        for (int j = 0; j < 8; ++j) {
            const __m256d acc = _mm256_sub_pd(a[j], magic);
            const __m256d v = _mm256_add_pd(_mm256_div_pd(acc, divisor), bias);
            n[j] = _mm_min_epi32(_mm256_cvtpd_epi32(_mm256_andnot_pd(sign, v)), largest);
        }
        for (int j = 0; j < 8; j += 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4 * j),
                             _mm_packs_epi32(n[j], n[j + 1]));
        }
    }
}

template <int kSide>
IMAGEPROC_TARGET_AVX2 void sumRow(const RowJob& job, bool saturate, std::int16_t* out) {
    if (saturate) {
        sumRow<kSide, true>(job, out);
    } else {
        sumRow<kSide, false>(job, out);
    }
}

// The channels as doubles, into out[0..channels.size()); returns the largest magnitude among
// them. Eight channels a load, the last few one by one so that nothing past them is read.
IMAGEPROC_TARGET_AVX2 int convertChannels(std::span<const std::int16_t> channels, double* out) {
    __m128i largest = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 8 <= channels.size(); i += 8) {
        assert(i + 8 <= channels.size() && "eight channels a load, all in the row");
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(channels.data() + i));
        _mm256_storeu_pd(out + i, _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(v)));
        _mm256_storeu_pd(out + i + 4, _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_srli_si128(v, 8))));
        largest = _mm_max_epu16(largest, _mm_abs_epi16(v));  // |-32768| is 32768 unsigned
    }
    alignas(16) std::uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), largest);
    int result = 0;
    for (const std::uint16_t lane : lanes)
        result = std::max<int>(result, lane);
    for (; i < channels.size(); ++i) {
        out[i] = channels[i];
        result = std::max(result, std::abs(static_cast<int>(channels[i])));
    }
    return result;
}

}  // namespace
#endif

ConvolutionRows::ConvolutionRows(Engine engine)
    : useVectors_(engine == Engine::Automatic && vectorsAvailable()) {}

bool ConvolutionRows::vectorsAvailable() {
#if IMAGEPROC_SIMD_AVX2
    return cpu::allows(cpu::Level::Avx2);
#else
    return false;
#endif
}

const IntegerConvolution* ConvolutionRows::integerFor(const KernelSettings& settings, int radius) {
    // Compared as bytes: a change of any bit, a zero's sign included, makes the form again.
    const bool same =
        integerRadius_ == radius &&
        std::memcmp(&integerOf_.FilterKernel, &settings.FilterKernel, sizeof(Kernel)) == 0 &&
        integerOf_.FilterDivisor == settings.FilterDivisor &&
        integerOf_.FilterBias == settings.FilterBias;
    if (!same) {
        integerOf_ = {settings.FilterKernel, settings.FilterDivisor, settings.FilterBias};
        integerRadius_ = radius;
        const std::optional<IntegerConvolution> made = IntegerConvolution::of(settings, radius);
        integer_ = made ? std::make_shared<const IntegerConvolution>(*made) : nullptr;
    }
    return integer_.get();
}

void ConvolutionRows::computeRow(const KernelSettings& settings, const RecordRows& records,
                                 int radius, int y, int x0, int x1, std::span<Rgb16> out) {
    if (x1 < x0) return;
    assert((radius == 1 || radius == 2) && "a 3 x 3 or a 5 x 5 kernel");
    assert(records.holds(y, x0, radius) && records.holds(y, x1, radius) &&
           "the row's neighbourhood");
    assert(out.size() >= static_cast<std::size_t>(x1 - x0 + 1) && "room for the row");
    if (!useVectors_ || !vectorExact(settings, radius)) {
        lastPath_ = Path::Reference;
        referenceRow(settings, records, radius, y, x0, x1, out);
        return;
    }
#if IMAGEPROC_SIMD_AVX2
    if (const IntegerConvolution* integer = integerFor(settings, radius)) {
        const int largest =
            records.largest < 32768 ? records.largest : integer->largestChannel(records, y, x0, x1);
        if (integer->exactFor(largest)) {
            lastPath_ = Path::Integer;
            integer->computeRow(records, y, x0, x1, largest,
                                reinterpret_cast<std::int16_t*>(out.data()));
            return;
        }
    }
    const int side = 2 * radius + 1;
    const int pixels = x1 - x0 + 1;
    RowJob job{};
    job.lanes = (3 * static_cast<std::size_t>(pixels) + kBlock - 1) / kBlock * kBlock;
    // Each source row holds the lanes plus the neighbours on both sides; the rest stays zero,
    // so the lanes beyond the row compute harmless values that nobody reads.
    job.stride = job.lanes + 3 * static_cast<std::size_t>(side - 1);
    const std::size_t used = 3 * static_cast<std::size_t>(pixels + side - 1);
    if (sources_.size() < job.stride * side) sources_.resize(job.stride * side);
    int largest = 0;
    for (int dy = 0; dy < side; ++dy) {
        double* row = sources_.data() + job.stride * dy;
        largest = std::max(largest, convertChannels(channelRow(records, y + dy - radius,
                                                               x0 - radius, pixels + side - 1),
                                                    row));
        std::fill(row + used, row + job.stride, 0.0);
        job.sources[dy] = row;
    }
    double weightSum = 0.0;
    for (int dy = 0; dy < side; ++dy) {
        for (int dx = 0; dx < side; ++dx) {
            const double w = settings.FilterKernel[dy + 2 - radius][dx + 2 - radius];
            job.weights[dy * side + dx] = w;
            weightSum += std::fabs(w);
        }
    }
    job.divisor = settings.FilterDivisor;
    job.bias = settings.FilterBias;

    // |acc| grows by at most |p w| + 1/2 a step, so this bounds every step of every lane.
    const bool saturate = largest * weightSum + 0.5 * side * side >= kSafeSum;
    lastPath_ = saturate ? Path::VectorSaturating : Path::Vector;
    results_.resize(job.lanes);
    if (side == 3) {
        sumRow<3>(job, saturate, results_.data());
    } else {
        sumRow<5>(job, saturate, results_.data());
    }
    std::memcpy(out.data(), results_.data(), sizeof(Rgb16) * static_cast<std::size_t>(pixels));
#endif
}

void RowConvolutionRule::row(int y, int first, int last, std::span<std::uint32_t> line) {
    const int pixels = last - first + 1;
    pixels_.resize(static_cast<std::size_t>(pixels));
    rows_.computeRow(settings_, records_, radius_, y, first, last, pixels_);
    composeRow(recordChannels(pixels_), line.subspan(first, pixels));
}

// The Custom Filter's run.

Outcome Custom(RunEnvironment& env, const ImgMod& img, std::int16_t radius, double start) {
    assert((radius == 1 || radius == 2) && "a 3 x 3 or a 5 x 5 kernel");
    ConvolutionRows rows;
    return runFilter(env, img, {kCustomCaption, StartPoint::Given, radius, start},
                     RowConvolutionRule(img, radius, img, rows));
}

}  // namespace imageproc
