#pragma once

// The parts of the BMP reader, each in the file of the blocks it reads: BmpHeaders.cpp the
// file and info headers, the colour masks and where the palette and the pixels lie;
// BmpRows.cpp the palette and the rows stored as they are; BmpRle.cpp the run-length rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace imageproc {
class PixelBuffer;
}

namespace imageproc::codecs::bmp {

using Bytes = std::span<const std::uint8_t>;

// Why the file is refused; empty while nothing is wrong.
using Refusal = std::string;

inline constexpr std::size_t kFileHeaderBytes = 14;

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,  // under an OS/2 2.x header: Huffman 1D
    kJpeg = 4,       // under an OS/2 2.x header: RLE24
    kPng = 5,
    kAlphaBitfields = 6,
    kCmyk = 11,
    kCmykRle8 = 12,
    kCmykRle4 = 13,
};

enum class HeaderKind {
    Core,     // OS/2 1.x: 12 bytes, 16-bit sizes, 3-byte palette entries
    Os2,      // OS/2 2.x: 16 to 64 bytes, the fields past its size taken as 0
    Windows,  // 40 bytes, or 52 and 56 with the colour masks inside
    V4,       // 108 and 124 bytes: masks, colour space and, for 124, a profile
};

struct Header {
    std::uint32_t fileBytes = 0;    // as the file header gives it
    std::uint32_t pixelOffset = 0;  // from the start of the file
    std::uint32_t infoBytes = 0;
    HeaderKind kind = HeaderKind::Windows;
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, without the sign
    bool topDown = false;
    unsigned planes = 1;
    unsigned bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t coloursUsed = 0;
    // Red, green, blue, alpha, where the info header holds them.
    std::array<std::uint32_t, 4> masks{};
    bool masksInHeader = false;
    bool alphaMaskInHeader = false;
};

struct Layout {
    std::size_t paletteAt = 0;
    unsigned paletteEntries = 0;
    unsigned entryBytes = 4;
    std::size_t pixelsAt = 0;
};

// 256 colours, those past the file's palette black: an index beyond it reads no further.
using Palette = std::array<std::uint32_t, 256>;

inline std::uint32_t le16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

inline std::uint32_t le32(Bytes b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Whether n bytes are there from `at` on, without forming a sum that could wrap.
inline bool holds(Bytes b, std::uint64_t at, std::uint64_t n) {
    return at <= b.size() && n <= b.size() - at;
}

Refusal endsEarly();
Refusal damaged(const std::string& what);

// The file header and the info header, and whether their fields fit together.
Refusal readHeaders(Bytes file, Header& h);

// The bytes from the start of the file that hold every header, the masks and the palette.
inline constexpr std::size_t kHeadBytes = 2048;

// The colour masks after a 40-byte header, the palette's place and size, the pixels' place.
// `head` is the file's first kHeadBytes (all of it when it is shorter), `fileBytes` its size.
Refusal readLayout(Bytes head, std::uint64_t fileBytes, Header& h, Layout& layout);

Palette readPalette(Bytes file, const Layout& layout);

// Bytes from one stored row to the next, padding included.
std::int64_t rowBytesOf(const Header& h);

// One row stored as it is, rowBytesOf(h) bytes at `stored`, into h.width pixels at `row`.
void readRow(const std::uint8_t* stored, const Header& h, const Palette& colours,
             std::uint32_t* row);

// Run-length rows (RLE8, or RLE4 when fourBits), bottom-up.
Refusal readRuns(Bytes data, bool fourBits, const Palette& colours, PixelBuffer& out);

}  // namespace imageproc::codecs::bmp
