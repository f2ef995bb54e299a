#include "api/ArrayRows.h"

#include <cassert>
#include <cstddef>

#include "platform/Cpu.h"
#include "platform/Simd.h"

namespace imageproc::api {

namespace {

std::uint32_t pixelOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0xFF000000u | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// The pixels of columns `from` to width - 1 of a row whose channels of a pixel lie side by side,
// red first (`step` 1) or blue first (`step` -1, with rgb at the red byte, the last of each
// pixel's three).
void packedPixelsPlain(const std::uint8_t* rgb, std::ptrdiff_t step, std::size_t from,
                       std::size_t width, std::uint32_t* pixels) {
    for (std::size_t x = from; x < width; ++x) {
        const std::uint8_t* p = rgb + 3 * static_cast<std::ptrdiff_t>(x);
        pixels[x] = pixelOf(p[0], p[step], p[2 * step]);
    }
}

void rgbBytesPlain(const std::uint32_t* pixels, std::size_t from, std::size_t width,
                   std::uint8_t* row) {
    for (std::size_t x = from; x < width; ++x) {
        // The low byte of each channel's place: the alpha byte is left out.
        row[3 * x] = static_cast<std::uint8_t>(pixels[x] >> 16);
        row[3 * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(pixels[x]);
    }
}

#if IMAGEPROC_SIMD_SSSE3
// Four pixels a step from 16 loaded bytes, of which the first 12 are theirs: a load never
// reaches past the row's last byte, the rest of the row is left to the plain loop. Returns the
// first column left.
IMAGEPROC_TARGET_SSSE3 std::size_t packedPixelsSsse3(const std::uint8_t* rgb, std::ptrdiff_t step,
                                                     std::size_t width, std::uint32_t* pixels) {
    // Red first: bytes blue, green, red of pixel k at 3k + 2, 3k + 1, 3k. Blue first, loaded
    // from the blue byte of pixel 0: at 3k, 3k + 1, 3k + 2.
    const __m128i order = step > 0
                              ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                              : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const std::uint8_t* first = step > 0 ? rgb : rgb - 2;
    std::size_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
    }
    return x;
}

// Four pixels a step into 12 bytes of a 16-byte store, which stays within the row; the next
// step's store writes over the four bytes beyond.
IMAGEPROC_TARGET_SSSE3 std::size_t rgbBytesSsse3(const std::uint32_t* pixels, std::size_t width,
                                                 std::uint8_t* row) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * x), _mm_shuffle_epi8(four, order));
    }
    return x;
}
#endif

#if IMAGEPROC_SIMD_AVX2
// Eight pixels a step: the bytes of four in each half of a vector, shuffled as above. The second
// half's load ends 28 bytes after the first's start, within the row.
IMAGEPROC_TARGET_AVX2 std::size_t packedPixelsAvx2(const std::uint8_t* rgb, std::ptrdiff_t step,
                                                   std::size_t width, std::uint32_t* pixels) {
    const __m256i order =
        step > 0 ? _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2, 1, 0,
                                    -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
                 : _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
                                    -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const std::uint8_t* first = step > 0 ? rgb : rgb - 2;
    std::size_t x = 0;
    for (; x + 10 <= width; x += 8) {
        const __m256i bytes =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(first + 3 * x + 12),
                                reinterpret_cast<const __m128i*>(first + 3 * x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(bytes, order), opaque));
    }
    return x;
}

// Eight pixels a step: each half's four shuffled into its first 12 bytes, the halves' 24 bytes
// moved together and stored with 8 more, which the next step writes over; the store ends within
// the row.
IMAGEPROC_TARGET_AVX2 std::size_t rgbBytesAvx2(const std::uint32_t* pixels, std::size_t width,
                                               std::uint8_t* row) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::size_t x = 0;
    for (; x + 11 <= width; x += 8) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(eight, order), together);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 3 * x), bytes);
    }
    return x;
}
#endif

void packedPixels(const std::uint8_t* rgb, std::ptrdiff_t step, std::size_t width,
                  std::uint32_t* pixels) {
    std::size_t done = 0;
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2)) done = packedPixelsAvx2(rgb, step, width, pixels);
#endif
#if IMAGEPROC_SIMD_SSSE3
    if (done == 0 && cpu::allows(cpu::Level::Ssse3))
        done = packedPixelsSsse3(rgb, step, width, pixels);
#endif
    packedPixelsPlain(rgb, step, done, width, pixels);
}

void rgbBytes(const std::uint32_t* pixels, std::size_t width, std::uint8_t* row) {
    std::size_t done = 0;
#if IMAGEPROC_SIMD_AVX2
    if (cpu::allows(cpu::Level::Avx2)) done = rgbBytesAvx2(pixels, width, row);
#endif
#if IMAGEPROC_SIMD_SSSE3
    if (done == 0 && cpu::allows(cpu::Level::Ssse3)) done = rgbBytesSsse3(pixels, width, row);
#endif
    rgbBytesPlain(pixels, done, width, row);
}

}  // namespace

ArrayRowDecoder::ArrayRowDecoder(const RgbView& view) : view_(view) {
    width_ = static_cast<int>(view.width);
    height_ = static_cast<int>(view.height);
}

codecs::DecodeResult ArrayRowDecoder::readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                               int count) {
    readRowsAt(static_cast<std::int32_t>(next_), out, stridePixels, count);
    next_ += count;
    return codecs::DecodeResult::ok();
}

void ArrayRowDecoder::readRowsAt(std::int32_t first, std::uint32_t* out,
                                 std::ptrdiff_t stridePixels, std::int32_t count) const {
    assert(first >= 0 && first + std::int64_t{count} <= view_.height);
    const std::size_t width = static_cast<std::size_t>(width_);
    const std::ptrdiff_t c = view_.channelStride;
    // A pixel's three bytes side by side, in either order (RGB, or BGR as a reversed view of
    // the channels gives them).
    const bool sideBySide = view_.columnStride == 3 && (c == 1 || c == -1);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* row = view_.data + (first + std::int64_t{i}) * view_.rowStride;
        std::uint32_t* pixels = out + i * stridePixels;
        if (sideBySide) {
            packedPixels(row, c, width, pixels);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, row += view_.columnStride)
            pixels[x] = pixelOf(row[0], row[c], row[2 * c]);
    }
}

ArrayRowEncoder::ArrayRowEncoder(std::uint8_t* out, int width, int height)
    : out_(out), width_(width), height_(height) {}

codecs::RowWriteResult ArrayRowEncoder::writeRows(const std::uint32_t* rows,
                                                  std::ptrdiff_t stridePixels, int count) {
    writeRowsAt(static_cast<std::int32_t>(next_), rows, stridePixels, count);
    next_ += count;
    return {};
}

void ArrayRowEncoder::writeRowsAt(std::int32_t first, const std::uint32_t* rows,
                                  std::ptrdiff_t stridePixels, std::int32_t count) {
    assert(first >= 0 && first + std::int64_t{count} <= height_);
    const std::size_t width = static_cast<std::size_t>(width_);
    for (std::int32_t i = 0; i < count; ++i) {
        rgbBytes(rows + i * stridePixels, width,
                 out_ + static_cast<std::size_t>(first + i) * width * 3);
    }
}

}  // namespace imageproc::api
