#include "filters/Colour.h"

#include <cassert>

#include "filters/RecordRows.h"
#include "platform/Cpu.h"
#include "platform/Simd.h"

namespace imageproc {

namespace {

inline void composeRowPlain(std::span<const std::int16_t> channels, std::span<std::uint32_t> out) {
    for (std::size_t k = 0; k < out.size(); ++k) {
        const auto pixel = channels.subspan(3 * k, 3);
        out[k] = gdi::toRgb32(composeColour({{pixel[0], pixel[1], pixel[2]}}));
    }
}

inline void channelsOfRowPlain(std::span<const std::uint32_t> line, std::span<Rgb16> records) {
    for (std::size_t k = 0; k < line.size(); ++k)
        records[k] = channelsOf(line[k]);
}

#if IMAGEPROC_SIMD_SSSE3
// Eight channels, saturated to bytes next to the eight after them: the limit to 0..255.
IMAGEPROC_TARGET_SSSE3 inline __m128i channelBytes(const std::int16_t* c) {
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8)));
}

// Four pixels from the red, green, blue bytes 0 to 11 of rgb: blue, green, red, 0xFF each.
IMAGEPROC_TARGET_SSSE3 inline void storePixels(std::uint32_t* line, __m128i rgb) {
    const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(PixelBuffer::kOpaque));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line),
                     _mm_or_si128(_mm_shuffle_epi8(rgb, spread), opaque));
}

// 16 pixels (48 channel bytes) a step.
IMAGEPROC_TARGET_SSSE3 void composeRowSsse3(std::span<const std::int16_t> channels,
                                            std::span<std::uint32_t> out) {
    std::size_t k = 0;
    for (; k + 16 <= out.size(); k += 16) {
        assert(3 * (k + 16) <= channels.size() && "six loads of eight channels, all in the row");
        const std::int16_t* c = channels.data() + 3 * k;
        const __m128i a = channelBytes(c);       // bytes 0..15
        const __m128i b = channelBytes(c + 16);  // bytes 16..31
        const __m128i d = channelBytes(c + 32);  // bytes 32..47
        std::uint32_t* line = out.data() + k;
        storePixels(line, a);
        storePixels(line + 4, _mm_alignr_epi8(b, a, 12));
        storePixels(line + 8, _mm_alignr_epi8(d, b, 8));
        storePixels(line + 12, _mm_srli_si128(d, 4));
    }
    composeRowPlain(channels.subspan(3 * k), out.subspan(k));
}

// Eight pixels (two loads of four, bytes blue, green, red, 0xFF each) a step, into 24 channels:
// three stores of eight, each channel's byte widened with a zero.
IMAGEPROC_TARGET_SSSE3 void channelsOfRowSsse3(std::span<const std::uint32_t> line,
                                               std::span<Rgb16> records) {
    const __m128i first = _mm_setr_epi8(2, -1, 1, -1, 0, -1, 6, -1, 5, -1, 4, -1, 10, -1, 9, -1);
    const __m128i middle = _mm_setr_epi8(0, -1, 6, -1, 5, -1, 4, -1, 10, -1, 9, -1, 8, -1, 14, -1);
    const __m128i last = _mm_setr_epi8(5, -1, 4, -1, 10, -1, 9, -1, 8, -1, 14, -1, 13, -1, 12, -1);
    auto* channels = reinterpret_cast<std::int16_t*>(records.data());
    std::size_t k = 0;
    for (; k + 8 <= line.size(); k += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + k + 4));
        auto* out = reinterpret_cast<__m128i*>(channels + 3 * k);
        _mm_storeu_si128(out, _mm_shuffle_epi8(a, first));                              // 0, 1, 2
        _mm_storeu_si128(out + 1, _mm_shuffle_epi8(_mm_alignr_epi8(b, a, 8), middle));  // 2 to 5
        _mm_storeu_si128(out + 2, _mm_shuffle_epi8(b, last));                           // 5, 6, 7
    }
    channelsOfRowPlain(line.subspan(k), records.subspan(k));
}
#endif

#if IMAGEPROC_SIMD_AVX2
// 16 pixels (48 channels) a step: the channels saturated to bytes in their order, 32 in one
// vector and 16 in another; then each half of an output vector takes the 16 bytes from its four
// pixels' first, spread as above.
IMAGEPROC_TARGET_AVX2 void composeRowAvx2(std::span<const std::int16_t> channels,
                                          std::span<std::uint32_t> out) {
    const __m256i spread = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2,
                                            1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(PixelBuffer::kOpaque));
    const __m256i firstEight = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);  // bytes 0.., 12..
    const __m256i lastEight = _mm256_setr_epi32(2, 3, 4, 5, 5, 6, 7, 7);   // bytes 8.., 20..
    std::size_t k = 0;
    for (; k + 16 <= out.size(); k += 16) {
        assert(3 * (k + 16) <= channels.size() && "three loads of 16 channels, all in the row");
        const auto* c = reinterpret_cast<const __m256i*>(channels.data() + 3 * k);
        // packus works within halves: the permutation puts the quarters back in order.
        const __m256i low = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_loadu_si256(c), _mm256_loadu_si256(c + 1)), 0xD8);
        const __m256i high = _mm256_permute4x64_epi64(
            _mm256_packus_epi16(_mm256_loadu_si256(c + 2), _mm256_setzero_si256()), 0xD8);
        const __m256i middle = _mm256_permute2x128_si256(low, high, 0x21);  // bytes 16 to 47
        auto* line = reinterpret_cast<__m256i*>(out.data() + k);
        _mm256_storeu_si256(
            line,
            _mm256_or_si256(
                _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(low, firstEight), spread), opaque));
        _mm256_storeu_si256(
            line + 1, _mm256_or_si256(_mm256_shuffle_epi8(
                                          _mm256_permutevar8x32_epi32(middle, lastEight), spread),
                                      opaque));
    }
    composeRowPlain(channels.subspan(3 * k), out.subspan(k));
}

// 16 pixels a step: each half of a vector of eight takes its four pixels' channel bytes into its
// first 12, the halves are moved together, and 16 bytes at a time are widened to channels.
IMAGEPROC_TARGET_AVX2 void channelsOfRowAvx2(std::span<const std::uint32_t> line,
                                             std::span<Rgb16> records) {
    const __m256i bytes = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    auto* channels = reinterpret_cast<std::int16_t*>(records.data());
    std::size_t k = 0;
    for (; k + 16 <= line.size(); k += 16) {
        const auto* in = reinterpret_cast<const __m256i*>(line.data() + k);
        // Bytes 0 to 23 of each: the 24 channels of eight pixels.
        const __m256i a = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_loadu_si256(in), bytes), together);
        const __m256i b = _mm256_permutevar8x32_epi32(
            _mm256_shuffle_epi8(_mm256_loadu_si256(in + 1), bytes), together);
        const __m128i aHigh = _mm256_extracti128_si256(a, 1), bLow = _mm256_castsi256_si128(b);
        auto* out = reinterpret_cast<__m256i*>(channels + 3 * k);
        _mm256_storeu_si256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)));
        _mm256_storeu_si256(out + 1, _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(aHigh, bLow)));
        _mm256_storeu_si256(out + 2, _mm256_cvtepu8_epi16(
                                         _mm_alignr_epi8(_mm256_extracti128_si256(b, 1), bLow, 8)));
    }
    channelsOfRowPlain(line.subspan(k), records.subspan(k));
}
#endif

}  // namespace

void composeRow(std::span<const std::int16_t> channels, std::span<std::uint32_t> out) {
    assert(channels.size() == 3 * out.size() && "three channels for every pixel");
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2)) {
        composeRowAvx2(channels, out);
        return;
    }
#endif
#if IMAGEPROC_SIMD_SSSE3
    if (cpu::allows(cpu::Level::Ssse3)) {
        composeRowSsse3(channels, out);
        return;
    }
#endif
    composeRowPlain(channels, out);
}

void channelsOfRow(std::span<const std::uint32_t> line, std::span<Rgb16> records) {
    assert(records.size() == line.size() && "a record for every pixel");
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2)) {
        channelsOfRowAvx2(line, records);
        return;
    }
#endif
#if IMAGEPROC_SIMD_SSSE3
    if (cpu::allows(cpu::Level::Ssse3)) {
        channelsOfRowSsse3(line, records);
        return;
    }
#endif
    channelsOfRowPlain(line, records);
}

}  // namespace imageproc
