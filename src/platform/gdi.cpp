#include "platform/gdi.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "platform/Cpu.h"
#include "platform/Simd.h"
#include "platform/numbers.h"

namespace imageproc::gdi {

namespace {
// Refuse a work surface whose pixels would need more than this (a picture box can only be as
// large as the largest picture the loader accepts).
constexpr std::int64_t kMaxBitmapBytes = 512LL * 1024 * 1024;
}  // namespace

Surface surfaceOf(PixelBuffer& pixels) {
    if (pixels.empty()) return {};
    return {reinterpret_cast<std::uint8_t*>(pixels.bits()), pixels.width(), pixels.height(),
            pixels.strideBytes()};
}

std::unique_ptr<PixelBuffer> BitmapPool::take() {
    if (spare_) return std::move(spare_);
    return std::make_unique<PixelBuffer>();
}

void BitmapPool::give(std::unique_ptr<PixelBuffer> pixels) {
    if (!spare_ || (pixels && pixels->capacityBytes() > spare_->capacityBytes())) {
        spare_ = std::move(pixels);
    }
}

Bitmap CreateUnpaintedBitmap(const Dc& dc, std::int32_t width, std::int32_t height) {
    if (width < 1 || height < 1) return {};
    if (static_cast<std::int64_t>(width) * height * 4 > kMaxBitmapBytes) return {};
    std::unique_ptr<PixelBuffer> pixels =
        dc.pool ? dc.pool->take() : std::make_unique<PixelBuffer>();
    if (!pixels->resize(width, height)) {
        if (dc.pool) dc.pool->give(std::move(pixels));
        return {};
    }
    return {std::move(pixels), dc.pool};
}

Bitmap CreateCompatibleBitmap(const Dc& dc, std::int32_t width, std::int32_t height) {
    Bitmap bitmap = CreateUnpaintedBitmap(dc, width, height);
    if (bitmap.pixels) bitmap.pixels->fill(PixelBuffer::kOpaqueBlack);
    return bitmap;
}

Dc CreateCompatibleDC(const Dc& dc) {
    return {{}, true, dc.pool};
}

void SelectObject(Dc& memoryDc, Bitmap& bitmap) {
    if (!memoryDc.valid) return;
    memoryDc.surface = bitmap.pixels ? surfaceOf(*bitmap.pixels) : Surface{};
}

void BitBlt(const Dc& dst, int x, int y, std::int32_t width, std::int32_t height, const Dc& src,
            int sx, int sy, RasterOp /*rop*/) {
    const Surface& d = dst.surface;
    const Surface& s = src.surface;
    if (!d.bits || !s.bits || width < 1 || height < 1) return;
    // Clip the rectangle to both surfaces, moving both origins together.
    std::int64_t x0 = 0, y0 = 0, x1 = width, y1 = height;
    x0 = std::max<std::int64_t>({x0, -std::int64_t{x}, -std::int64_t{sx}});
    y0 = std::max<std::int64_t>({y0, -std::int64_t{y}, -std::int64_t{sy}});
    x1 = std::min<std::int64_t>({x1, std::int64_t{d.width} - x, std::int64_t{s.width} - sx});
    y1 = std::min<std::int64_t>({y1, std::int64_t{d.height} - y, std::int64_t{s.height} - sy});
    if (x0 >= x1 || y0 >= y1) return;
    const auto bytes = static_cast<std::size_t>(x1 - x0) * 4;
    for (std::int64_t row = y0; row < y1; ++row) {
        std::memmove(d.row(static_cast<int>(y + row)) + (x + x0),
                     s.row(static_cast<int>(sy + row)) + (sx + x0), bytes);
    }
}

void DeleteDC(Dc& dc) {
    dc = {};
}

void DeleteObject(Bitmap& bitmap) {
    if (bitmap.pool && bitmap.pixels) bitmap.pool->give(std::move(bitmap.pixels));
    bitmap = {};
}

namespace {

// Calls paint(y, left, right) for every row of the pixels within reach of (cx, cy).
template <class Paint>
void forEachSpan(const Surface& s, double cx, double cy, double reach, Paint paint) {
    if (!s.bits || !(reach >= 0) || !std::isfinite(cx) || !std::isfinite(cy) ||
        !std::isfinite(reach)) {
        return;
    }
    // Clamp in real arithmetic first, so a centre far off the surface converts safely.
    const auto clampTo = [](double v, int limit) {
        return std::min(std::max(v, -1.0), static_cast<double>(limit));
    };
    const double reach2 = reach * reach;
    const int top = std::max(0, numbers::ceilInRange(clampTo(cy - reach, s.height)));
    const int bottom = std::min(s.height - 1, numbers::floorInRange(clampTo(cy + reach, s.height)));
    for (int y = top; y <= bottom; ++y) {
        const double dy = y - cy;
        const double half = std::sqrt(std::max(0.0, reach2 - dy * dy));
        const int left = std::max(0, numbers::ceilInRange(clampTo(cx - half, s.width)));
        const int right = std::min(s.width - 1, numbers::floorInRange(clampTo(cx + half, s.width)));
        if (left <= right) paint(y, left, right);
    }
}

// Sets line[left..right] to pixel. On the wide path a span of 4 to 12 pixels, as small discs
// have, takes three overlapping stores of four; a span of up to three takes three single
// stores, so that no branch hangs on its exact length.
template <bool kWide>
inline void fillSpan(std::uint32_t* line, int left, int right, std::uint32_t pixel) {
    const int n = right - left + 1;
#if IMAGEPROC_SIMD_SSE2
    if (kWide && n >= 4 && n <= 12) {
        // The three stores cover left..left + 3, the middle four and right - 3..right.
        assert(left >= 0 && right - 3 >= left && "four pixels a store, all within the span");
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + left), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + left + (n - 4) / 2), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + right - 3), four);
        return;
    }
#endif
    if (n <= 3) {
        line[left] = pixel;
        line[(left + right) / 2] = pixel;
        line[right] = pixel;
        return;
    }
    std::fill(line + left, line + right + 1, pixel);
}

}  // namespace

void FilledCircle(const Dc& dc, double cx, double cy, double radius, COLORREF colour) {
    const std::uint32_t pixel = toRgb32(colour);
    if (cpu::allows(cpu::Level::Sse2)) {
        forEachSpan(dc.surface, cx, cy, radius + 0.5, [&](int y, int left, int right) {
            fillSpan<true>(dc.surface.row(y), left, right, pixel);
        });
    } else {
        forEachSpan(dc.surface, cx, cy, radius + 0.5, [&](int y, int left, int right) {
            fillSpan<false>(dc.surface.row(y), left, right, pixel);
        });
    }
}

}  // namespace imageproc::gdi
