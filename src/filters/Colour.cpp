#include "filters/Colour.h"

#include "platform/Cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define IMAGEPROC_HAVE_SSSE3_PATH 1
#endif

namespace imageproc {

namespace {

void composeRowPlain(const std::int16_t* channels, std::int32_t pixels, std::uint32_t* line) {
    for (std::int32_t k = 0; k < pixels; ++k) {
        const std::int16_t* c = channels + 3 * k;
        line[k] = gdi::toRgb32(composeColour({{c[0], c[1], c[2]}}));
    }
}

#if IMAGEPROC_HAVE_SSSE3_PATH
#define IMAGEPROC_SSSE3 __attribute__((target("ssse3")))

// Eight channels, saturated to bytes next to the eight after them: the limit to 0..255.
IMAGEPROC_SSSE3 inline __m128i channelBytes(const std::int16_t* c) {
    return _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8)));
}

// Four pixels from the red, green, blue bytes 0 to 11 of rgb: blue, green, red, 0xFF each.
IMAGEPROC_SSSE3 inline void storePixels(std::uint32_t* line, __m128i rgb) {
    const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(line),
                     _mm_or_si128(_mm_shuffle_epi8(rgb, spread), opaque));
}

// 16 pixels (48 channel bytes) a step.
IMAGEPROC_SSSE3 void composeRowSsse3(const std::int16_t* channels, std::int32_t pixels,
                                     std::uint32_t* line) {
    std::int32_t k = 0;
    for (; k + 16 <= pixels; k += 16) {
        const std::int16_t* c = channels + 3 * k;
        const __m128i a = channelBytes(c);       // bytes 0..15
        const __m128i b = channelBytes(c + 16);  // bytes 16..31
        const __m128i d = channelBytes(c + 32);  // bytes 32..47
        storePixels(line + k, a);
        storePixels(line + k + 4, _mm_alignr_epi8(b, a, 12));
        storePixels(line + k + 8, _mm_alignr_epi8(d, b, 8));
        storePixels(line + k + 12, _mm_srli_si128(d, 4));
    }
    composeRowPlain(channels + 3 * k, pixels - k, line + k);
}
#endif

}  // namespace

void composeRow(const std::int16_t* channels, std::int32_t pixels, std::uint32_t* line) {
#if IMAGEPROC_HAVE_SSSE3_PATH
    if (cpu::hasSsse3()) {
        composeRowSsse3(channels, pixels, line);
        return;
    }
#endif
    composeRowPlain(channels, pixels, line);
}

}  // namespace imageproc
