// The BMP headers, read as the format describes itself: the file header, the info header
// (OS/2 1.x core, OS/2 2.x, Windows 3 to 5), the colour masks, then where the palette and the
// pixels lie. Each block is read by its own function after its length has been checked against
// the bytes there are; a refusal names the block at fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/picture/BmpFormat.h"
#include "platform/picture/Refusals.h"

namespace imageproc::codecs::bmp {

Refusal endsEarly() {
    return refusal::cutOff("BMP");
}

Refusal damaged(const std::string& what) {
    return refusal::damaged("BMP", what);
}

namespace {

Refusal unreadable(const char* compression) {
    return refusal::unsupported(std::string("BMP with ") + compression + " compression");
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
        return damaged("header has an unknown size of " + std::to_string(size) + " bytes");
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
            return damaged(std::string("header gives ") + name + " compression for " +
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
            return damaged("header gives an unknown compression (" + std::to_string(c) + ")");
    }
}

Refusal checkHeader(const Header& h) {
    const unsigned bits = h.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return damaged("header gives " + std::to_string(bits) + " bits per pixel");
    }
    if (h.planes != 1) {
        return damaged("header gives " + std::to_string(h.planes) + " colour planes");
    }
    if (Refusal r = checkCompression(h); !r.empty()) return r;
    if (h.width <= 0) {
        return damaged("header gives a width of " + std::to_string(h.width));
    }
    if (h.height == 0) return damaged("header gives a height of 0");
    // Run-length bitmaps are bottom-up by definition; the format has no top-down form of them.
    if (h.topDown && (h.compression == kRle8 || h.compression == kRle4)) {
        return damaged("header gives top-down rows for run-length data");
    }
    return {};
}

// ---- Where the blocks after the info header lie.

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
            return damaged("palette claims " + std::to_string(entries) + " colours, more than 256");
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
        return damaged("colour masks take all 32 bits for one colour");
    }
    return {};
}

}  // namespace

Refusal readHeaders(Bytes file, Header& h) {
    if (Refusal r = readFileHeader(file, h); !r.empty()) return r;
    if (Refusal r = readInfoHeader(file, h); !r.empty()) return r;
    return checkHeader(h);
}

Refusal readLayout(Bytes file, std::uint64_t fileBytes, Header& h, Layout& layout) {
    // A file cut off before its pixels is incomplete rather than damaged: its header says it
    // was larger.
    if (h.pixelOffset > fileBytes) {
        if (h.fileBytes > fileBytes) return endsEarly();
        return damaged("pixel data would begin past the end of the file");
    }
    std::size_t at = kFileHeaderBytes + h.infoBytes;
    if (Refusal r = readMasks(file, h, at); !r.empty()) return r;
    if (Refusal r = checkMasks(h); !r.empty()) return r;
    layout.paletteAt = at;
    return findPalette(file, h, layout);
}

}  // namespace imageproc::codecs::bmp
