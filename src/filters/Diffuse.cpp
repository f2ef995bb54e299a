#include "filters/Diffuse.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/RecordRows.h"
#include "platform/Cpu.h"
#include "platform/Random.h"
#include "platform/Simd.h"

namespace imageproc {

Rgb16 DiffuseRule::operator()(int y, int x) const {
    assert(records.holds(y, x, 2) && "every pixel the offsets can pick lies in the view");
    const std::int16_t dy = diffuseOffset(random.next());
    const std::int16_t dx = diffuseOffset(random.next());
    return records.at(y + dy, x + dx);
}

// The row form, plain: distances from the draws, then the picked records' colours.

namespace {

constexpr std::int32_t kRecord = sizeof(Rgb16);

// Eight pixels a step in the vector path; draws and distances have room for a whole last step.
constexpr std::int32_t kStep = 8;

void diffuseDistancesPlain(const float* draws, std::int32_t pixels, std::int32_t stride,
                           std::int32_t* distance) {
    for (std::int32_t p = 0; p < pixels; ++p) {
        const std::int32_t dy = diffuseOffset(draws[2 * p]);
        const std::int32_t dx = diffuseOffset(draws[2 * p + 1]);
        distance[p] = (dy * stride + dx) * kRecord;
    }
}

// The picked records: rows y - 2 to y + 2 of the view as bytes, `own` the offset in them of the
// row's first pixel, the record of pixel p at own + p records + distance[p] bytes.
struct Picks {
    std::span<const unsigned char> rows;
    std::size_t own;
    std::span<const std::int32_t> distance;

    std::size_t offset(std::size_t p) const {
        return own + p * kRecord + static_cast<std::ptrdiff_t>(distance[p]);
    }
};

void composePickedPlain(const Picks& picks, std::size_t from, std::span<std::uint32_t> out) {
    for (std::size_t p = from; p < out.size(); ++p) {
        const std::size_t at = picks.offset(p);
        assert(at + sizeof(Rgb16) <= picks.rows.size() && "the picked record lies in the rows");
        Rgb16 record;
        std::memcpy(&record, picks.rows.data() + at, sizeof record);
        out[p] = gdi::toRgb32(composeColour(record));
    }
}

}  // namespace

// The vector path: distances eight pixels at a time with AVX2, colours four at a time with
// SSSE3.

#if IMAGEPROC_SIMD_AVX2
namespace {

// Eight pixels a step: their 16 draws, row and column offsets side by side, are split by an
// in-lane shuffle, which takes the pixels in the order 0, 1, 4, 5, 2, 3, 6, 7; one permute of the
// distances puts them back in order. A draw is a multiple of 2^-24 below 1, so r x 4 - 2 is exact
// in single precision, and the processor's conversion (nearest, ties to even, in the default
// rounding mode) rounds it as diffuseOffset rounds it in double.
IMAGEPROC_TARGET_AVX2 void diffuseDistancesAvx2(const float* draws, std::int32_t pixels,
                                                std::int32_t stride, std::int32_t* distance) {
    const __m256 four = _mm256_set1_ps(4.0f), two = _mm256_set1_ps(2.0f);
    const __m256i rowBytes = _mm256_set1_epi32(stride * kRecord);
    const __m256i recordBytes = _mm256_set1_epi32(kRecord);
    std::int32_t p = 0;
    for (; p + kStep <= pixels; p += kStep) {
        // Two loads of eight draws and one store of eight distances, all within `pixels`.
        assert(p + kStep <= pixels && "sixteen draws and eight distances of this step");
        const __m256 a = _mm256_loadu_ps(draws + 2 * p), b = _mm256_loadu_ps(draws + 2 * p + 8);
        const __m256 rows = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 columns = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256i dy = _mm256_cvtps_epi32(_mm256_sub_ps(_mm256_mul_ps(rows, four), two));
        const __m256i dx = _mm256_cvtps_epi32(_mm256_sub_ps(_mm256_mul_ps(columns, four), two));
        const __m256i bytes =
            _mm256_add_epi32(_mm256_mullo_epi32(dy, rowBytes), _mm256_mullo_epi32(dx, recordBytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(distance + p),
                            _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    diffuseDistancesPlain(draws + 2 * p, pixels - p, stride, distance + p);
}

}  // namespace
#endif

#if IMAGEPROC_SIMD_SSSE3
namespace {

// Four pixels a step. Each record is loaded with the two bytes after it, which the shuffle
// drops: a picked record lies two columns inside the picture's last at most, and every view's
// rows hold records beyond that (the store's column 800, a band's padding).
IMAGEPROC_TARGET_SSSE3 void composePickedSsse3(const Picks& picks, std::span<std::uint32_t> out) {
    const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(PixelBuffer::kOpaque));
    // Taken out of picks once: a vector store may alias anything, and would have them read again
    // at every step.
    const unsigned char* const rows = picks.rows.data();
    [[maybe_unused]] const std::size_t rowBytes = picks.rows.size();
    const std::int32_t* const distance = picks.distance.data();
    const std::size_t own = picks.own;
    std::size_t p = 0;
    for (; p + 4 <= out.size(); p += 4) {
        __m128i records[4];
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = own + (p + i) * kRecord + distance[p + i];
            assert(at + 8 <= rowBytes && "eight bytes from the picked record, in the rows");
            records[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows + at));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi64(records[0], records[1]),
                                               _mm_unpacklo_epi64(records[2], records[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + p),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    composePickedPlain(picks, p, out);
}

}  // namespace
#endif

void diffuseDistances(const float* draws, std::int32_t pixels, std::int32_t* distance,
                      std::ptrdiff_t stride) {
    // Distances of two rows fit 32 bits for any row a picture of at most 2^31 bytes a row has.
    assert(stride > 0 && stride * 2 * kRecord <= INT32_MAX && "distances within 32 bits");
    const auto rowStride = static_cast<std::int32_t>(stride);
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2)) {
        diffuseDistancesAvx2(draws, pixels, rowStride, distance);
        return;
    }
#endif
    diffuseDistancesPlain(draws, pixels, rowStride, distance);
}

void DiffuseRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                      std::span<std::uint32_t> line) const {
    inPieces(first, last, [&](std::int32_t from, std::int32_t to) { piece(y, from, to, line); });
}

void DiffuseRule::piece(std::int32_t y, std::int32_t first, std::int32_t last,
                        std::span<std::uint32_t> line) const {
    const std::int32_t pixels = last - first + 1;
    assert(records.holds(y, first, 2) && records.holds(y, last, 2) && "picks within the view");
    // The draws past the row's, up to a whole step, are zero, and their distances go unused.
    const std::int32_t stepped = (pixels + kStep - 1) / kStep * kStep;
    std::array<float, 2 * (kRowPiece + kStep)> draws;
    random.fill(std::span(draws.data(), 2 * static_cast<std::size_t>(pixels)));
    std::fill(draws.begin() + 2 * pixels, draws.begin() + 2 * stepped, 0.0f);

    std::array<std::int32_t, kRowPiece + kStep> distance;
    diffuseDistances(draws.data(), stepped, distance.data(), records.stride);

    const Picks picks{recordRowBytes(records, y - 2, 5),
                      (2 * static_cast<std::size_t>(records.stride) + first) * kRecord,
                      std::span(distance).first(static_cast<std::size_t>(pixels))};
    const auto out = line.subspan(first, pixels);
#if IMAGEPROC_SIMD_SSSE3
    if (cpu::allows(cpu::Level::Ssse3)) {
        composePickedSsse3(picks, out);
        return;
    }
#endif
    composePickedPlain(picks, 0, out);
}

Outcome Diffuse(RunEnvironment& env, const ImgMod& img, Random& random) {
    return runFilter(env, img, {"Diffusing image ...", StartPoint::BeforeProgress, 2},
                     DiffuseRule{img, random});
}

}  // namespace imageproc
