#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The picture encoders for the formats the command line writes besides BMP: PNG through
// libspng and JPEG through libjpeg-turbo. They take plain pixels and return the file's bytes;
// writing them is the caller's business (atomically, or to a stream).

namespace imageproc::codecs {

// Rows of 0xFFRRGGBB pixels, top to bottom, strideBytes apart. The alpha byte is ignored.
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t strideBytes = 0;
};

// The bytes of a file, or, when reason is not empty, why none could be made.
struct Encoded {
    std::string bytes;
    std::string reason;

    bool ok() const { return reason.empty(); }
};

inline constexpr int kDefaultJpegQuality = 90;

// 8-bit RGB, lossless.
Encoded encodePng(const PixelView& picture);

// Baseline JPEG at quality 1 to 100, 4:2:0 chroma as the library's defaults give.
Encoded encodeJpeg(const PixelView& picture, int quality);

}  // namespace imageproc::codecs
