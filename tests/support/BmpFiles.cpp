#include "support/BmpFiles.h"

#include <algorithm>
#include <utility>

#include "support/PictureFiles.h"

namespace imageproc::testing {

namespace {

void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string infoHeader(const BmpFile& f) {
    std::string info;
    putLe(info, f.infoBytes, 4);
    if (f.infoBytes == 12) {
        putLe(info, static_cast<std::uint16_t>(f.width), 2);
        putLe(info, static_cast<std::uint16_t>(f.height), 2);
        putLe(info, f.planes, 2);
        putLe(info, f.bits, 2);
        return info;
    }
    putLe(info, static_cast<std::uint32_t>(f.width), 4);
    putLe(info, static_cast<std::uint32_t>(f.height), 4);
    putLe(info, f.planes, 2);
    putLe(info, f.bits, 2);
    putLe(info, f.compression, 4);
    putLe(info, f.imageBytes ? *f.imageBytes : f.pixels.size(), 4);
    putLe(info, 2835, 4);  // 72 dots per inch
    putLe(info, 2835, 4);
    putLe(info, f.coloursUsed, 4);
    putLe(info, 0, 4);
    if (f.infoBytes >= 52) {
        for (std::size_t i = 0; i < f.masks.size() && info.size() + 4 <= f.infoBytes; ++i)
            putLe(info, f.masks[i], 4);
    }
    info.resize(f.infoBytes, '\0');
    return info;
}

}  // namespace

std::string bytesOf(const BmpFile& f) {
    std::string body = infoHeader(f);
    if (f.infoBytes < 52) {
        for (const std::uint32_t mask : f.masks)
            putLe(body, mask, 4);
    }
    for (const std::uint32_t colour : f.palette)
        putLe(body, colour, f.infoBytes == 12 ? 3 : 4);
    const std::uint64_t offset = f.pixelOffset ? *f.pixelOffset : 14 + body.size();
    body += f.pixels;
    std::string out = "BM";
    putLe(out, 14 + body.size(), 4);
    putLe(out, 0, 4);
    putLe(out, offset, 4);
    return out + body;
}

std::string packedRows(int width, int bits, const std::vector<std::uint32_t>& values) {
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    const std::size_t rows = values.size() / static_cast<std::size_t>(width);
    std::string out(rowBytes * rows, '\0');
    for (std::size_t y = 0; y < rows; ++y) {
        char* row = out.data() + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[y * width + x];
            if (bits >= 8) {
                for (int b = 0; b < bits / 8; ++b)
                    row[x * bits / 8 + b] = static_cast<char>((v >> (8 * b)) & 0xFF);
            } else {
                const int bit = x * bits;
                const int shift = 8 - bits - bit % 8;
                row[bit / 8] = static_cast<char>(row[bit / 8] | (v << shift));
            }
        }
    }
    return out;
}

std::vector<std::uint32_t> bmpPattern(int width, int height, std::uint32_t modulo) {
    std::vector<std::uint32_t> values(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint32_t>((i * 7 + i / 5) % modulo);
    return values;
}

std::vector<std::uint32_t> bmpPalette(std::uint32_t colours) {
    std::vector<std::uint32_t> palette = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x654321, 0xABCDEF,
        0x808080, 0x7F7F7F, 0x010203, 0xFEFDFC, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x102030};
    for (std::uint32_t i = 16; i < colours; ++i)
        palette.push_back((i * 0x010305u) & 0xFFFFFFu);
    palette.resize(colours);
    return palette;
}

BmpFile indexedBmp(int width, int height, std::uint16_t bits, std::uint32_t colours) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.coloursUsed = colours;
    f.palette = bmpPalette(colours);
    f.pixels = packedRows(width, bits, bmpPattern(width, height, colours));
    return f;
}

BmpFile directBmp(int width, int height, std::uint16_t bits, std::vector<std::uint32_t> values) {
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.pixels = packedRows(width, bits, values);
    return f;
}

std::string rleCoveringEveryPixel(int width, int height, bool fourBits) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int left = width - x;
            if ((x + y) % 2 == 0 || left < 3) {
                const int n = std::min(left, 5 + y % 3);
                out +=
                    {static_cast<char>(n), static_cast<char>(fourBits ? 0x3C + y % 4 : 7 + y % 9)};
                x += n;
            } else {
                const int n = std::min(left, 3 + y % 4);
                out += {'\0', static_cast<char>(n)};
                const int bytes = fourBits ? (n + 1) / 2 : n;
                for (int i = 0; i < bytes; ++i)
                    out += static_cast<char>(fourBits ? 0x12 * (i + 1) : (i + x) % 16);
                if (bytes % 2) out += '\0';
                x += n;
            }
        }
        out += {'\0', '\0'};
    }
    return out + std::string{'\0', '\1'};
}

std::vector<std::uint32_t> everyAlphaAndLevel() {
    std::vector<std::uint32_t> values;
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t v = 0; v < 256; ++v)
            values.push_back(a << 24 | v << 16 | (255 - v) << 8 | ((v * 7) & 0xFF));
    }
    return values;
}

namespace {

BmpFile compressed(int width, int height, std::uint16_t bits, std::uint32_t compression,
                   std::string data) {
    BmpFile f = indexedBmp(width, height, bits, 16);
    f.compression = compression;
    f.pixels = std::move(data);
    return f;
}

BmpFile withMasks(int width, int height, std::uint16_t bits, std::vector<std::uint32_t> masks) {
    BmpFile f = directBmp(width, height, bits,
                          bmpPattern(width, height, bits == 16 ? 0x10000 : 0xFFFFFFFF));
    f.compression = kBmpBitfields;
    f.masks = std::move(masks);
    return f;
}

// Run-length data whose every row runs on past its end and its padding.
std::string overrunningRows(int height, bool fourBits) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        out += {static_cast<char>(100), static_cast<char>(fourBits ? 0x12 : 3)};
        out += {static_cast<char>(100), static_cast<char>(fourBits ? 0x34 : 5)};
        out += {'\0', '\0'};
    }
    return out + std::string{'\0', '\1'};
}

}  // namespace

std::vector<NamedBmp> bmpVariants(int width, int height) {
    std::vector<NamedBmp> out;
    const auto add = [&](const char* stem, const BmpFile& f) { out.push_back({stem, bytesOf(f)}); };
    add("pal1", indexedBmp(width, height, 1, 2));
    add("pal4", indexedBmp(width, height, 4, 12));
    add("pal4-rle4",
        compressed(width, height, 4, kBmpRle4, rleCoveringEveryPixel(width, height, true)));
    add("pal8-rle8",
        compressed(width, height, 8, kBmpRle8, rleCoveringEveryPixel(width, height, false)));
    {
        BmpFile f = indexedBmp(width, height, 8, 256);
        f.height = -height;
        add("pal8-topdown", f);
    }
    {
        BmpFile f = indexedBmp(width, height, 8, 256);
        f.infoBytes = 12;
        f.coloursUsed = 0;
        add("pal8-os2v1", f);
    }
    add("rgb16-555", directBmp(width, height, 16, bmpPattern(width, height, 0x10000)));
    add("rgb16-565-bitfields", withMasks(width, height, 16, {0xF800, 0x07E0, 0x001F}));
    add("rgb24", directBmp(width, height, 24, bmpPattern(width, height, 0x1000000)));
    add("rgb32", directBmp(width, height, 32, bmpPattern(width, height, 0xFFFFFFFF)));
    // Green across two bytes, red in the top byte.
    add("rgb32-bitfields-straddling",
        withMasks(width, height, 32, {0xFF000000, 0x00000FF0, 0x00FF0000}));
    out.push_back({"bomb-3000000x2000000", bitmapClaiming(3000000, 2000000)});
    {
        BmpFile f = indexedBmp(width, height, 1, 2);
        f.infoBytes = 66;
        add("bad-header-size-66", f);
    }
    {
        BmpFile f = indexedBmp(width, height, 1, 2);
        f.imageBytes = 2129587950;
        add("bad-image-size", f);
    }
    {
        const std::string whole = bytesOf(indexedBmp(width, height, 1, 2));
        out.push_back({"bad-truncated", whole.substr(0, whole.size() / 4)});
    }
    add("bad-rle8-overrun", compressed(width, height, 8, kBmpRle8, overrunningRows(height, false)));
    add("bad-rle4-overrun", compressed(width, height, 4, kBmpRle4, overrunningRows(height, true)));
    {
        BmpFile f = indexedBmp(width, height, 8, 16);
        f.coloursUsed = 305402420;
        add("bad-palette-size-huge", f);
    }
    {
        BmpFile f = indexedBmp(width, height, 1, 2);
        f.width = -width;
        add("bad-negative-width", f);
    }
    {
        // 101 colours, indices up to 255.
        BmpFile f = indexedBmp(width, height, 8, 256);
        f.coloursUsed = 101;
        f.palette.resize(101);
        add("bad-palette-index-out-of-range", f);
    }
    return out;
}

}  // namespace imageproc::testing
