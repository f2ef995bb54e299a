// The JPEG decoder's rows, turned upright as the picture's EXIF orientation says while they
// are decoded, and Adobe's CMYK turned into RGB.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture/ExifOrientation.h"
#include "platform/picture/JpegDecoding.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs::jpeg {

namespace {

// Rows decoded at a time.
constexpr int kStripRows = 16;

// Adobe's inverted CMYK, in place: each pixel's four bytes become its 0xFFRRGGBB word.
void cmykToRgb(std::uint32_t* row, int width) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (int x = 0; x < width; ++x, bytes += 4) {
        const std::uint32_t k = bytes[3];
        const std::uint32_t r = k * bytes[0] / 255, g = k * bytes[1] / 255, b = k * bytes[2] / 255;
        row[x] = PixelBuffer::kOpaque | r << 16 | g << 8 | b;
    }
}

// Orientations 1 to 4 keep the rows whole: each is decoded straight into its place.
void decodeRows(Decoding& d, PixelBuffer& out, int orientation) {
    const int height = outputHeight(d);
    const bool flip = orientation == 3 || orientation == 4;
    const bool mirror = orientation == 2 || orientation == 3;
    readScanlines(d, out.row(flip ? height - 1 : 0), flip ? -out.stride() : out.stride(), height,
                  mirror);
}

// Orientations 5 to 8 turn rows into columns: a strip of rows is decoded, then each of its
// columns is written as a run along one row of the upright picture.
void decodeTurned(Decoding& d, PixelBuffer& out, int orientation, bool cmyk) {
    const int width = outputWidth(d), height = outputHeight(d);
    // Source (x, y) goes to upright (dx, dy): dx from y, dy from x.
    const bool reverseX = orientation == 6 || orientation == 7;  // dx = height - 1 - y
    const bool reverseY = orientation == 7 || orientation == 8;  // dy = width - 1 - x
    auto* strip = static_cast<std::uint32_t*>((*d.info.mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
        sizeof(std::uint32_t) * static_cast<std::size_t>(width) * kStripRows));
    JSAMPROW rows[kStripRows];
    for (int i = 0; i < kStripRows; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(strip + static_cast<std::ptrdiff_t>(i) * width);
    while (d.info.output_scanline < d.info.output_height) {
        const int y0 = static_cast<int>(d.info.output_scanline);
        int got = 0;
        const int wanted = std::min(kStripRows, height - y0);
        while (got < wanted) {
            got += static_cast<int>(
                jpeg_read_scanlines(&d.info, rows + got, static_cast<JDIMENSION>(wanted - got)));
        }
        if (cmyk) {
            for (int i = 0; i < got; ++i)
                cmykToRgb(strip + static_cast<std::ptrdiff_t>(i) * width, width);
        }
        for (int x = 0; x < width; ++x) {
            std::uint32_t* target = out.row(reverseY ? width - 1 - x : x);
            const std::uint32_t* source = strip + x;
            if (reverseX) {
                std::uint32_t* at = target + (height - 1 - y0);
                for (int i = 0; i < got; ++i)
                    *at-- = source[static_cast<std::ptrdiff_t>(i) * width];
            } else {
                std::uint32_t* at = target + y0;
                for (int i = 0; i < got; ++i)
                    *at++ = source[static_cast<std::ptrdiff_t>(i) * width];
            }
        }
    }
}

}  // namespace

int orientationOf(const Decoding& d) {
    std::vector<std::uint8_t> app1;
    for (jpeg_saved_marker_ptr m = d.info.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) app1.insert(app1.end(), m->data, m->data + m->data_length);
    }
    return app1.empty() ? 1 : exifOrientation(app1);
}

void decodeUpright(Decoding& d, PixelBuffer& out, int orientation) {
    if (orientation >= 5) {
        decodeTurned(d, out, orientation, d.info.out_color_space == JCS_CMYK);
    } else {
        decodeRows(d, out, orientation);
    }
}

void readScanlines(Decoding& d, std::uint32_t* out, std::ptrdiff_t stride, int count, bool mirror) {
    const int width = outputWidth(d);
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    // Never past the last row, where the library would return none.
    count = std::min(count, static_cast<int>(d.info.output_height - d.info.output_scanline));
    JSAMPROW rows[kStripRows];
    for (int done = 0; done < count;) {
        const int strip = std::min(kStripRows, count - done);
        for (int i = 0; i < strip; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(out + (done + i) * stride);
        const int got =
            static_cast<int>(jpeg_read_scanlines(&d.info, rows, static_cast<JDIMENSION>(strip)));
        for (int i = 0; i < got; ++i) {
            auto* row = reinterpret_cast<std::uint32_t*>(rows[i]);
            if (cmyk) cmykToRgb(row, width);
            if (mirror) std::reverse(row, row + width);
        }
        done += got;
    }
}

}  // namespace imageproc::codecs::jpeg
