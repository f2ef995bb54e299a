#include "filters/PixelRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <type_traits>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "filters/Colour.h"
#include "platform/Cpu.h"

namespace imageproc {

namespace {

static_assert(sizeof(Rgb16) == 3 * sizeof(std::int16_t) && std::is_standard_layout_v<Rgb16>,
              "a store row must be its channels, three per pixel, with nothing between");

// Channels of one row: red, green, blue of each pixel in turn, as the store holds them.
using RowChannels = std::array<std::int16_t, 3 * kStoreSize>;

// The channels of store row y from column x on.
const std::int16_t* channelsAt(const ImgMod& img, std::int32_t y, std::int32_t x) {
    return reinterpret_cast<const std::int16_t*>(img.PixelStore[y].data()) + 3 * x;
}

constexpr std::int32_t kRecord = sizeof(Rgb16);

void diffuseDistancesPlain(const float* draws, std::int32_t pixels, std::int32_t* distance) {
    for (std::int32_t p = 0; p < pixels; ++p) {
        const std::int32_t dy = diffuseOffset(draws[2 * p]);
        const std::int32_t dx = diffuseOffset(draws[2 * p + 1]);
        distance[p] = (dy * kStoreSize + dx) * kRecord;
    }
}

#if defined(__x86_64__)
// Eight pixels a step: their 16 draws, row and column offsets side by side, are split by an
// in-lane shuffle, which takes the pixels in the order 0, 1, 4, 5, 2, 3, 6, 7; one permute of the
// distances puts them back in order. A draw is a multiple of 2^-24 below 1, so r x 4 - 2 is exact
// in single precision and rounds as diffuseOffset rounds it in double.
__attribute__((target("avx2"))) void diffuseDistancesAvx2(const float* draws, std::int32_t pixels,
                                                          std::int32_t* distance) {
    const __m256 four = _mm256_set1_ps(4.0f), two = _mm256_set1_ps(2.0f);
    const __m256i rowBytes = _mm256_set1_epi32(kStoreSize * kRecord);
    const __m256i recordBytes = _mm256_set1_epi32(kRecord);
    std::int32_t p = 0;
    for (; p + 8 <= pixels; p += 8) {
        const __m256 a = _mm256_loadu_ps(draws + 2 * p), b = _mm256_loadu_ps(draws + 2 * p + 8);
        const __m256 rows = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 columns = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m256i dy = numbers::nearestInRange(_mm256_sub_ps(_mm256_mul_ps(rows, four), two));
        const __m256i dx =
            numbers::nearestInRange(_mm256_sub_ps(_mm256_mul_ps(columns, four), two));
        const __m256i bytes =
            _mm256_add_epi32(_mm256_mullo_epi32(dy, rowBytes), _mm256_mullo_epi32(dx, recordBytes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(distance + p),
                            _mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    diffuseDistancesPlain(draws + 2 * p, pixels - p, distance + p);
}
#endif

// line[p] = the colour of the record at own + p records + distance[p] bytes, for each pixel p.
void composePickedPlain(const unsigned char* own, const std::int32_t* distance, std::int32_t pixels,
                        std::uint32_t* line) {
    for (std::int32_t p = 0; p < pixels; ++p) {
        Rgb16 record;
        std::memcpy(&record, own + p * kRecord + distance[p], sizeof record);
        line[p] = gdi::toRgb32(composeColour(record));
    }
}

#if defined(__x86_64__)
// Four pixels a step. Each record is loaded with the two bytes after it, which the shuffle drops:
// a picked record lies at most at column 799, so those bytes are still in the store's row.
__attribute__((target("ssse3"))) void composePickedSsse3(const unsigned char* own,
                                                         const std::int32_t* distance,
                                                         std::int32_t pixels, std::uint32_t* line) {
    const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        __m128i records[4];
        for (int i = 0; i < 4; ++i) {
            records[i] = _mm_loadl_epi64(
                reinterpret_cast<const __m128i*>(own + (p + i) * kRecord + distance[p + i]));
        }
        const __m128i bytes = _mm_packus_epi16(_mm_unpacklo_epi64(records[0], records[1]),
                                               _mm_unpacklo_epi64(records[2], records[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + p),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    composePickedPlain(own + p * kRecord, distance + p, pixels - p, line + p);
}
#endif

void composePicked(const unsigned char* own, const std::int32_t* distance, std::int32_t pixels,
                   std::uint32_t* line) {
#if defined(__x86_64__)
    if (cpu::hasSsse3()) {
        composePickedSsse3(own, distance, pixels, line);
        return;
    }
#endif
    composePickedPlain(own, distance, pixels, line);
}

}  // namespace

void diffuseDistances(const float* draws, std::int32_t pixels, std::int32_t* distance) {
#if defined(__x86_64__)
    if (cpu::hasAvx2()) {
        diffuseDistancesAvx2(draws, pixels, distance);
        return;
    }
#endif
    diffuseDistancesPlain(draws, pixels, distance);
}

void SmoothRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                     std::uint32_t* line) const {
    const std::int32_t pixels = last - first + 1;
    // Column sums of the three rows, from column first - 1 to last + 1; each block sum is then
    // three neighbouring column sums, one pixel (three channels) apart.
    const std::int16_t* above = channelsAt(img, y - 1, first - 1);
    const std::int16_t* here = channelsAt(img, y, first - 1);
    const std::int16_t* below = channelsAt(img, y + 1, first - 1);
    RowChannels columns;
    for (std::int32_t i = 0; i < 3 * (pixels + 2); ++i) {
        columns[i] = static_cast<std::int16_t>(above[i] + here[i] + below[i]);
    }
    RowChannels out;
    for (std::int32_t i = 0; i < 3 * pixels; ++i) {
        const auto sum = static_cast<std::int16_t>(columns[i] + columns[i + 3] + columns[i + 6]);
        out[i] = numbers::nearestNinth(sum);
    }
    composeRow(out.data(), pixels, line + first);
}

// v = (3 S - upper-left) / 2, ties to even; the colour's limit to 0..255 is the rule's.
void SharpenRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                      std::uint32_t* line) const {
    const std::int32_t pixels = last - first + 1;
    const std::int16_t* self = channelsAt(img, y, first);
    const std::int16_t* upperLeft = channelsAt(img, y - 1, first - 1);
    RowChannels out;
    for (std::int32_t i = 0; i < 3 * pixels; ++i) {
        out[i] = numbers::halfToEven(static_cast<std::int16_t>(3 * self[i] - upperLeft[i]));
    }
    composeRow(out.data(), pixels, line + first);
}

void EmbossRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                     std::uint32_t* line) const {
    const std::int32_t pixels = last - first + 1;
    const std::int16_t* self = channelsAt(img, y, first);
    const std::int16_t* lowerRight = channelsAt(img, y + 1, first + 1);
    RowChannels out;
    for (std::int32_t i = 0; i < 3 * pixels; ++i) {
        out[i] = embossChannel(self[i], lowerRight[i]);
    }
    composeRow(out.data(), pixels, line + first);
}

void SolarizeRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                       std::uint32_t* line) const {
    const std::int32_t pixels = last - first + 1;
    const std::int16_t* self = channelsAt(img, y, first);
    RowChannels out;
    for (std::int32_t i = 0; i < 3 * pixels; ++i) {
        out[i] = solarizeChannel(self[i]);
    }
    composeRow(out.data(), pixels, line + first);
}

// Both draws of every pixel at once, in the frame's order: row offset, column offset, pixel by
// pixel from the left.
void DiffuseRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                      std::uint32_t* line) const {
    const std::int32_t pixels = last - first + 1;
    // Room for whole steps of eight pixels: the draws past the row's are zero, and their
    // distances go unused.
    constexpr std::int32_t kStep = 8;
    const std::int32_t stepped = (pixels + kStep - 1) / kStep * kStep;
    std::array<float, 2 * (kStoreSize + kStep)> draws;
    random.fill(std::span(draws.data(), 2 * static_cast<std::size_t>(pixels)));
    std::fill(draws.begin() + 2 * pixels, draws.begin() + 2 * stepped, 0.0f);

    // For each pixel the distance in bytes from its own record to the record it takes.
    std::array<std::int32_t, kStoreSize + kStep> distance;
    diffuseDistances(draws.data(), stepped, distance.data());
    const auto* store = reinterpret_cast<const unsigned char*>(img.PixelStore.data());

    composePicked(store + (y * kStoreSize + first) * kRecord, distance.data(), pixels,
                  line + first);
}

}  // namespace imageproc
