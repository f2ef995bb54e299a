// The BMP reader, written as the format describes itself: the file header, the info header
// (OS/2 1.x core, OS/2 2.x, Windows 3 to 5), the colour masks, the palette, then the rows,
// stored as they are or run-length encoded. Each block is read by its own function after its
// length has been checked against the bytes there are; a refusal names the block at fault.
//
// The pixels are those the Qt-based loader gave for every file it read correctly: the same
// bit-field widening, the same alpha rule and the same composition over the picture box's
// background.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Why the file is refused; empty while nothing is wrong.
using Refusal = std::string;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kBlack = 0xFF000000u;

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

std::uint32_t le16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t le32(Bytes b, std::size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Whether n bytes are there from `at` on, without forming a sum that could wrap.
bool holds(Bytes b, std::uint64_t at, std::uint64_t n) {
    return at <= b.size() && n <= b.size() - at;
}

Refusal endsEarly() {
    return "The picture file is incomplete: its BMP data ends early";
}

Refusal damaged(const std::string& what) {
    return "The picture file is damaged: " + what;
}

Refusal unreadable(const char* compression) {
    return std::string("The BMP file uses ") + compression + " compression, which cannot be read";
}

// ---- File header: "BM", the file's size, two reserved words, where the pixels begin.

Refusal readFileHeader(Bytes file, Header& h) {
    if (file.size() < kFileHeaderBytes) return endsEarly();
    if (file[0] != 'B' || file[1] != 'M') return "The file is not a BMP picture";
    h.fileBytes = le32(file, 2);
    h.pixelOffset = le32(file, 10);
    return {};
}

// ---- Info header: its own size says which of the versions it is.

Refusal kindOfHeader(std::uint32_t size, HeaderKind& kind) {
    if (size == 12) {
        kind = HeaderKind::Core;
    } else if (size == 40 || size == 52 || size == 56) {
        kind = HeaderKind::Windows;
    } else if (size == 108 || size == 124) {
        kind = HeaderKind::V4;
    } else if (size >= 16 && size <= 64) {
        kind = HeaderKind::Os2;
    } else {
        return damaged("its BMP header has an unknown size of " + std::to_string(size) + " bytes");
    }
    return {};
}

void readCoreHeader(Bytes info, Header& h) {
    h.width = le16(info, 4);
    h.height = le16(info, 6);
    h.planes = le16(info, 8);
    h.bitsPerPixel = le16(info, 10);
}

// The Windows and OS/2 2.x headers share their first 40 bytes; an OS/2 2.x header may stop
// after any of its fields from the 16th byte on.
void readInfoFields(Bytes info, Header& h) {
    h.width = static_cast<std::int32_t>(le32(info, 4));
    const auto height = static_cast<std::int32_t>(le32(info, 8));
    h.topDown = height < 0;
    h.height = height < 0 ? -std::int64_t{height} : height;
    h.planes = le16(info, 12);
    h.bitsPerPixel = le16(info, 14);
    if (info.size() >= 20) h.compression = le32(info, 16);
    if (info.size() >= 36) h.coloursUsed = le32(info, 32);
    if (h.kind == HeaderKind::Os2) return;
    if (info.size() >= 52) {
        h.masks = {le32(info, 40), le32(info, 44), le32(info, 48), 0};
        h.masksInHeader = true;
    }
    if (info.size() >= 56) {
        h.masks[3] = le32(info, 52);
        h.alphaMaskInHeader = true;
    }
}

Refusal readInfoHeader(Bytes file, Header& h) {
    if (!holds(file, kFileHeaderBytes, 4)) return endsEarly();
    h.infoBytes = le32(file, kFileHeaderBytes);
    if (Refusal r = kindOfHeader(h.infoBytes, h.kind); !r.empty()) return r;
    if (!holds(file, kFileHeaderBytes, h.infoBytes)) return endsEarly();
    const Bytes info = file.subspan(kFileHeaderBytes, h.infoBytes);
    if (h.kind == HeaderKind::Core) {
        readCoreHeader(info, h);
    } else {
        readInfoFields(info, h);
    }
    return {};
}

// ---- What the header's fields allow together.

Refusal checkCompression(const Header& h) {
    const std::uint32_t c = h.compression;
    if (h.kind == HeaderKind::Os2 && c == kBitfields) return unreadable("OS/2 Huffman");
    if (h.kind == HeaderKind::Os2 && c == kJpeg) return unreadable("OS/2 RLE24");
    switch (c) {
        case kRgb:
            return {};
        case kRle8:
        case kRle4:
        case kBitfields: {
            const unsigned bits = h.bitsPerPixel;
            const bool fits = c == kRle8   ? bits == 8
                              : c == kRle4 ? bits == 4
                                           : bits == 16 || bits == 32;
            if (fits) return {};
            const char* name = c == kRle8 ? "RLE8" : c == kRle4 ? "RLE4" : "bit-field";
            return damaged(std::string("its BMP header gives ") + name + " compression for " +
                           std::to_string(bits) + " bits per pixel");
        }
        case kJpeg:
            return unreadable("JPEG");
        case kPng:
            return unreadable("PNG");
        case kAlphaBitfields:
            return unreadable("alpha bit-field");
        case kCmyk:
        case kCmykRle8:
        case kCmykRle4:
            return unreadable("CMYK");
        default:
            return damaged("its BMP header gives an unknown compression (" + std::to_string(c) +
                           ")");
    }
}

Refusal checkHeader(const Header& h) {
    const unsigned bits = h.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return damaged("its BMP header gives " + std::to_string(bits) + " bits per pixel");
    }
    if (h.planes != 1) {
        return damaged("its BMP header gives " + std::to_string(h.planes) + " colour planes");
    }
    if (Refusal r = checkCompression(h); !r.empty()) return r;
    if (h.width <= 0) {
        return damaged("its BMP header gives a width of " + std::to_string(h.width));
    }
    if (h.height == 0) return damaged("its BMP header gives a height of 0");
    // Run-length bitmaps are bottom-up by definition; the format has no top-down form of them.
    if (h.topDown && (h.compression == kRle8 || h.compression == kRle4)) {
        return damaged("its BMP header gives top-down rows for run-length data");
    }
    return {};
}

// ---- Where the blocks after the info header lie.

struct Layout {
    std::size_t paletteAt = 0;
    unsigned paletteEntries = 0;
    unsigned entryBytes = 4;
    std::size_t pixelsAt = 0;
};

// The three masks a 40-byte header leaves to the 12 bytes after it.
Refusal readMasks(Bytes file, Header& h, std::size_t& at) {
    if (h.compression != kBitfields || h.masksInHeader) return {};
    if (!holds(file, at, 12)) return endsEarly();
    h.masks = {le32(file, at), le32(file, at + 4), le32(file, at + 8), 0};
    at += 12;
    return {};
}

// The palette holds as many entries as the header says, or as fit before the pixels when
// fewer do; an offset that points back into the headers is taken to mean "after the palette".
Refusal findPalette(Bytes file, const Header& h, Layout& layout) {
    std::uint64_t entries = 0;
    if (h.bitsPerPixel <= 8) {
        entries = h.coloursUsed != 0 ? h.coloursUsed : 1u << h.bitsPerPixel;
        if (entries > 256) {
            return damaged("its BMP palette claims " + std::to_string(entries) +
                           " colours, more than 256");
        }
    }
    layout.entryBytes = h.kind == HeaderKind::Core ? 3 : 4;
    if (h.pixelOffset >= layout.paletteAt) {
        entries = std::min<std::uint64_t>(entries,
                                          (h.pixelOffset - layout.paletteAt) / layout.entryBytes);
        layout.pixelsAt = h.pixelOffset;
    } else {
        layout.pixelsAt = layout.paletteAt + entries * layout.entryBytes;
    }
    layout.paletteEntries = static_cast<unsigned>(entries);
    if (!holds(file, layout.paletteAt, entries * layout.entryBytes)) return endsEarly();
    return {};
}

// A mask of all 32 bits leaves no room for the other colours.
Refusal checkMasks(const Header& h) {
    if (h.compression != kBitfields) return {};
    const auto full = [](std::uint32_t m) { return m == 0xFFFFFFFFu; };
    if (full(h.masks[0]) || full(h.masks[1]) || full(h.masks[2]) ||
        (h.alphaMaskInHeader && full(h.masks[3]))) {
        return damaged("its BMP colour masks take all 32 bits for one colour");
    }
    return {};
}

Refusal readLayout(Bytes file, Header& h, Layout& layout) {
    // A file cut off before its pixels is incomplete rather than damaged: its header says it
    // was larger.
    if (h.pixelOffset > file.size()) {
        if (h.fileBytes > file.size()) return endsEarly();
        return damaged("its BMP pixel data would begin past the end of the file");
    }
    std::size_t at = kFileHeaderBytes + h.infoBytes;
    if (Refusal r = readMasks(file, h, at); !r.empty()) return r;
    if (Refusal r = checkMasks(h); !r.empty()) return r;
    layout.paletteAt = at;
    return findPalette(file, h, layout);
}

// ---- Colours.

// 256 colours, those past the file's palette black: an index beyond it reads no further.
using Palette = std::array<std::uint32_t, 256>;

Palette readPalette(Bytes file, const Layout& layout) {
    Palette colours;
    colours.fill(kBlack);
    for (unsigned i = 0; i < layout.paletteEntries; ++i) {
        const std::size_t at = layout.paletteAt + std::size_t{i} * layout.entryBytes;
        colours[i] = kBlack | std::uint32_t{file[at + 2]} << 16 | std::uint32_t{file[at + 1]} << 8 |
                     file[at];
    }
    return colours;
}

// One colour of a bit-field pixel, as the Qt-based loader read it: the field moved down to bit
// 0 and multiplied by 256 / (its largest value + 1), so that 5 bits give 0, 8, ..., 248 and 8
// bits stay as they are. A field wider than 8 bits, which that loader showed as 0, keeps its
// top 8 bits.
class Channel {
public:
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        shift_ = static_cast<unsigned>(std::countr_zero(mask));
        const std::uint32_t field = mask >> shift_;
        if (field < 256) {
            factor_ = 256 / (field + 1);
        } else {
            shift_ += static_cast<unsigned>(std::bit_width(field)) - 8;
        }
    }

    std::uint32_t operator()(std::uint32_t pixel) const {
        return ((pixel & mask_) >> shift_) * factor_;
    }

private:
    std::uint32_t mask_;
    unsigned shift_ = 0;
    std::uint32_t factor_ = 1;
};

// A channel of a straight-alpha pixel composed over the background's channel 0xF0 as QPainter
// composed it: premultiplied and weighted with its rounding, to the last bit.
std::uint32_t overBackground(std::uint32_t channel, std::uint32_t alpha) {
    if (alpha == 255) return channel;
    if (alpha == 0) return 0xF0;
    const auto scale = [](std::uint32_t v, std::uint32_t a) {
        const std::uint32_t t = v * a;
        return (t + (t >> 8) + 0x80) >> 8;
    };
    return scale(channel, alpha) + scale(0xF0, 255 - alpha);
}

struct BitfieldPixels {
    Channel red, green, blue, alpha;
    bool hasAlpha;
};

// Which bit fields a 16- or 32-bit picture uses, and whether its alpha counts: only in a
// header that holds an alpha mask, with bit fields, or with plain 32-bit pixels whose mask is
// the top byte.
BitfieldPixels bitfieldsOf(const Header& h) {
    std::array<std::uint32_t, 4> m = h.masks;
    if (!h.alphaMaskInHeader) m[3] = 0;
    bool hasAlpha = m[3] != 0;
    if (h.compression == kRgb) {
        hasAlpha = hasAlpha && h.bitsPerPixel == 32 && m[3] == 0xFF000000u;
        m = h.bitsPerPixel == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                 : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, m[3]};
    }
    return {Channel(m[0]), Channel(m[1]), Channel(m[2]), Channel(hasAlpha ? m[3] : 0), hasAlpha};
}

// ---- Rows stored as they are.

std::int64_t rowBytesOf(const Header& h) {
    return (h.width * h.bitsPerPixel + 31) / 32 * 4;
}

// The buffer's row for a stored row: rows are stored bottom-up unless the height was negative.
std::uint32_t* targetRow(PixelBuffer& out, const Header& h, int storedRow) {
    return out.row(h.topDown ? storedRow : out.height() - 1 - storedRow);
}

void readIndexedRow(const std::uint8_t* src, unsigned bits, const Palette& colours,
                    std::uint32_t* dst, int width) {
    if (bits == 8) {
        for (int x = 0; x < width; ++x)
            dst[x] = colours[src[x]];
    } else if (bits == 4) {
        for (int x = 0; x < width; ++x)
            dst[x] = colours[(x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4];
    } else {
        for (int x = 0; x < width; ++x)
            dst[x] = colours[(src[x / 8] >> (7 - (x & 7))) & 1];
    }
}

void readRgb24Row(const std::uint8_t* src, std::uint32_t* dst, int width) {
    for (int x = 0; x < width; ++x, src += 3) {
        dst[x] = kBlack | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
    }
}

void readRgb32Row(const std::uint8_t* src, std::uint32_t* dst, int width) {
    for (int x = 0; x < width; ++x, src += 4) {
        dst[x] = kBlack | std::uint32_t{src[2]} << 16 | std::uint32_t{src[1]} << 8 | src[0];
    }
}

void readBitfieldRow(const std::uint8_t* src, unsigned bits, const BitfieldPixels& f,
                     std::uint32_t* dst, int width) {
    const std::size_t step = bits / 8;
    for (int x = 0; x < width; ++x, src += step) {
        std::uint32_t v = std::uint32_t{src[0]} | std::uint32_t{src[1]} << 8;
        if (bits == 32) v |= std::uint32_t{src[2]} << 16 | std::uint32_t{src[3]} << 24;
        std::uint32_t r = f.red(v), g = f.green(v), b = f.blue(v);
        if (f.hasAlpha) {
            const std::uint32_t a = f.alpha(v);
            r = overBackground(r, a);
            g = overBackground(g, a);
            b = overBackground(b, a);
        }
        dst[x] = kBlack | r << 16 | g << 8 | b;
    }
}

// The caller has checked that every row is there.
void readRows(Bytes pixels, const Header& h, const Palette& colours, PixelBuffer& out) {
    const std::int64_t rowBytes = rowBytesOf(h);
    const int width = out.width();
    const unsigned bits = h.bitsPerPixel;
    const bool plain32 = bits == 32 && h.compression == kRgb;
    const BitfieldPixels fields = bitfieldsOf(h);
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* src = pixels.data() + y * rowBytes;
        std::uint32_t* dst = targetRow(out, h, y);
        if (bits <= 8) {
            readIndexedRow(src, bits, colours, dst, width);
        } else if (bits == 24) {
            readRgb24Row(src, dst, width);
        } else if (plain32 && !fields.hasAlpha) {
            readRgb32Row(src, dst, width);
        } else {
            readBitfieldRow(src, bits, fields, dst, width);
        }
    }
}

// ---- Run-length rows: pairs of a count and a value, or an escape (0) and its code.

class RleReader {
public:
    RleReader(Bytes data, bool fourBits, const Palette& colours, PixelBuffer& out)
        : data_(data), fourBits_(fourBits), colours_(colours), out_(out) {}

    Refusal read() {
        // What the data skips (deltas, short rows, an early end) keeps the first colour.
        out_.fill(colours_[0]);
        while (y_ < out_.height()) {
            if (!holds(data_, at_, 2)) return endsEarly();
            const unsigned count = data_[at_];
            const unsigned value = data_[at_ + 1];
            at_ += 2;
            Refusal r;
            if (count > 0) {
                r = run(count, value);
            } else if (value == 0) {
                x_ = 0;
                ++y_;
            } else if (value == 1) {
                return {};
            } else if (value == 2) {
                r = delta();
            } else {
                r = literal(value);
            }
            if (!r.empty()) return r;
        }
        return afterLastRow();
    }

private:
    static Refusal pastRow(const char* what) {
        return damaged(std::string("an RLE ") + what + " goes past the end of a BMP row");
    }
    static Refusal pastPicture(const char* what) {
        return damaged(std::string("an RLE ") + what + " goes past the end of the BMP picture");
    }

    std::uint32_t* row() { return out_.row(out_.height() - 1 - y_) + x_; }

    // Encoders that compress the padded rows of an uncompressed bitmap (ImageMagick among them)
    // run on into the row's padding, up to four bytes' worth of pixels. Those pixels were never
    // part of the picture and are dropped; a run past the padding is damage.
    int paddedWidth() const {
        const int unit = fourBits_ ? 8 : 4;
        return (out_.width() + unit - 1) / unit * unit;
    }

    // How many of count pixels from the column x_ on lie within the picture.
    unsigned shown(unsigned count) const {
        const int room = out_.width() - x_;
        return room <= 0 ? 0u : std::min(count, static_cast<unsigned>(room));
    }

    Refusal run(unsigned count, unsigned value) {
        if (static_cast<int>(count) > paddedWidth() - x_) return pastRow("run");
        const unsigned n = shown(count);
        if (n > 0) {
            std::uint32_t* dst = row();
            if (fourBits_) {
                const std::uint32_t first = colours_[value >> 4], second = colours_[value & 0x0F];
                for (unsigned i = 0; i < n; ++i)
                    dst[i] = (i & 1) ? second : first;
            } else {
                std::fill_n(dst, n, colours_[value]);
            }
        }
        x_ += static_cast<int>(count);
        return {};
    }

    // Stored pixels, padded to a 16-bit boundary.
    Refusal literal(unsigned count) {
        if (static_cast<int>(count) > paddedWidth() - x_) return pastRow("run");
        const std::size_t bytes = fourBits_ ? (count + 1) / 2 : count;
        if (!holds(data_, at_, bytes + (bytes & 1))) return endsEarly();
        const std::uint8_t* src = data_.data() + at_;
        const unsigned n = shown(count);
        if (n > 0) {
            std::uint32_t* dst = row();
            for (unsigned i = 0; i < n; ++i) {
                const unsigned index = !fourBits_ ? src[i]
                                       : (i & 1)  ? src[i / 2] & 0x0F
                                                  : src[i / 2] >> 4;
                dst[i] = colours_[index];
            }
        }
        at_ += bytes + (bytes & 1);
        x_ += static_cast<int>(count);
        return {};
    }

    Refusal delta() {
        if (!holds(data_, at_, 2)) return endsEarly();
        const int right = data_[at_];
        const int up = data_[at_ + 1];
        at_ += 2;
        if (right > out_.width() - x_) return pastRow("delta");
        if (up > out_.height() - y_) return pastPicture("delta");
        x_ += right;
        y_ += up;
        return {};
    }

    // Every row is done: an end of bitmap, or the end of the data, may follow, nothing else.
    Refusal afterLastRow() const {
        if (!holds(data_, at_, 2)) return {};
        const unsigned count = data_[at_];
        const unsigned value = data_[at_ + 1];
        if (count == 0 && (value == 0 || value == 1)) return {};
        return pastPicture(count == 0 && value == 2 ? "delta" : "run");
    }

    Bytes data_;
    bool fourBits_;
    const Palette& colours_;
    PixelBuffer& out_;
    std::size_t at_ = 0;
    int x_ = 0;
    int y_ = 0;  // rows from the bottom
};

}  // namespace

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out) {
    Header header;
    Refusal refusal = readFileHeader(bytes, header);
    if (refusal.empty()) refusal = readInfoHeader(bytes, header);
    if (refusal.empty()) refusal = checkHeader(header);
    if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));

    DecodeResult size = checkAnnouncedSize(header.width, header.height, limits);
    if (!size.decoded()) return size;

    Layout layout;
    refusal = readLayout(bytes, header, layout);
    if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));
    const Palette colours = readPalette(bytes, layout);
    const Bytes pixels = bytes.subspan(layout.pixelsAt);
    const bool runs = header.compression == kRle8 || header.compression == kRle4;
    // A file whose rows are cut off is refused before their memory is taken.
    const auto rowsBytes = static_cast<std::uint64_t>(rowBytesOf(header) * header.height);
    if (!runs && !holds(pixels, 0, rowsBytes)) return DecodeResult::failed(endsEarly());

    if (!out.resize(static_cast<int>(header.width), static_cast<int>(header.height)))
        return outOfMemory();
    if (!runs) {
        readRows(pixels, header, colours, out);
        return DecodeResult::ok();
    }
    refusal = RleReader(pixels, header.compression == kRle4, colours, out).read();
    if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));
    return DecodeResult::ok();
}

}  // namespace imageproc::codecs
