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

}  // namespace

void composeRow(std::span<const std::int16_t> channels, std::span<std::uint32_t> out) {
    assert(channels.size() == 3 * out.size() && "three channels for every pixel");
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
#if IMAGEPROC_SIMD_SSSE3
    if (cpu::allows(cpu::Level::Ssse3)) {
        channelsOfRowSsse3(line, records);
        return;
    }
#endif
    channelsOfRowPlain(line, records);
}

}  // namespace imageproc
