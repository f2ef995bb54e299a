#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/picture/PixelBuffer.h"

// Device contexts and bitmaps over our pixel buffers, with the few GDI operations the program
// uses.
//
// Colours are COLORREF values 0x00BBGGRR (red in the low byte). Surfaces are PixelBuffers
// (0xFFRRGGBB); the calls convert at the boundary. Every call is clipped to its surfaces,
// so a handle whose creation failed, or a size that changed meanwhile, reads -1 and writes
// nothing instead of touching memory outside a surface.

namespace imageproc::gdi {

using COLORREF = std::int32_t;
inline constexpr COLORREF kNoPixel = -1;

// A view of the pixels a device context draws on. It is a snapshot: take it afresh after the
// event pump has run, since a command run there may have replaced the picture.
struct Surface {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(bits + y * stride); }
};

Surface surfaceOf(PixelBuffer& pixels);

// The memory of the work surfaces of a picture's device context, kept from one bitmap to the
// next: every filter run makes a bitmap the picture's size and deletes it at its end, and a
// session that reuses the memory allocates once. A bitmap made while another is alive (a run
// inside a run's event pump) takes fresh memory.
class BitmapPool {
public:
    std::unique_ptr<PixelBuffer> take();
    void give(std::unique_ptr<PixelBuffer> pixels);

private:
    std::unique_ptr<PixelBuffer> spare_;
};

// HBITMAP: owns its pixels. A null bitmap (failed creation) has no pixels.
struct Bitmap {
    std::unique_ptr<PixelBuffer> pixels;
    BitmapPool* pool = nullptr;  // where DeleteObject returns the pixels' memory
};

// HDC: the surface of a picture, or a memory context with the bitmap selected into it.
struct Dc {
    Surface surface;
    bool valid = false;
    BitmapPool* pool = nullptr;  // of the picture this context is, or is compatible with
};

inline constexpr std::uint32_t toRgb32(COLORREF colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return PixelBuffer::kOpaque | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

inline constexpr COLORREF fromRgb32(std::uint32_t pixel) {
    return static_cast<COLORREF>(((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) |
                                 ((pixel >> 16) & 0xFFu));
}

// The pixel's colour, or -1 where there is no pixel.
inline COLORREF GetPixel(const Dc& dc, int x, int y) {
    if (!dc.surface.contains(x, y)) return kNoPixel;
    return fromRgb32(dc.surface.row(y)[x]);
}

inline void SetPixelV(const Dc& dc, int x, int y, COLORREF colour) {
    if (!dc.surface.contains(x, y)) return;
    dc.surface.row(y)[x] = toRgb32(colour);
}

// A bitmap of width x height pixels that starts black; null when a size is below 1 or the
// pixels cannot be had.
Bitmap CreateCompatibleBitmap(const Dc& dc, std::int32_t width, std::int32_t height);

// The same bitmap with its pixels as its memory left them (another bitmap's, or zeros): for a
// caller that paints every pixel it lets anything read, and so spares the pass that makes them
// black.
Bitmap CreateUnpaintedBitmap(const Dc& dc, std::int32_t width, std::int32_t height);

// A memory context with no surface until a bitmap is selected into it.
Dc CreateCompatibleDC(const Dc& dc);

void SelectObject(Dc& memoryDc, Bitmap& bitmap);

enum RasterOp { SRCCOPY };

// Copies width x height pixels from (sx, sy) of src to (x, y) of dst, clipped to both
// surfaces. A width or height below 1 copies nothing. Overlapping copies within one surface
// are safe.
void BitBlt(const Dc& dst, int x, int y, std::int32_t width, std::int32_t height, const Dc& src,
            int sx, int sy, RasterOp rop);

void DeleteDC(Dc& dc);
void DeleteObject(Bitmap& bitmap);

// A disc of the given colour, outline and inside, centred at (cx, cy), radius in pixels: every
// pixel whose centre lies within radius + 1/2 of the disc's centre (the inside and a one-pixel
// outline).
void FilledCircle(const Dc& dc, double cx, double cy, double radius, COLORREF colour);

}  // namespace imageproc::gdi
