// The BMP palette and the rows stored as they are: indexed, 24-bit, and 16- or 32-bit with bit
// fields. The pixels are those the Qt-based loader gave for every file it read correctly: the
// same bit-field widening, the same alpha rule and the same composition over the picture box's
// background.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/picture/BmpFormat.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs::bmp {

namespace {

constexpr std::uint32_t kBlack = PixelBuffer::kOpaqueBlack;
// The picture box's background, one channel of it.
constexpr std::uint32_t kBackgroundChannel = kPictureBackground & 0xFF;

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

// A channel of a straight-alpha pixel composed over the background's channel as QPainter
// composed it: premultiplied and weighted with its rounding, to the last bit.
std::uint32_t overBackground(std::uint32_t channel, std::uint32_t alpha) {
    if (alpha == 255) return channel;
    if (alpha == 0) return kBackgroundChannel;
    const auto scale = [](std::uint32_t v, std::uint32_t a) {
        const std::uint32_t t = v * a;
        return (t + (t >> 8) + 0x80) >> 8;
    };
    return scale(channel, alpha) + scale(kBackgroundChannel, 255 - alpha);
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

// Rows stored as they are.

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

}  // namespace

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

std::int64_t rowBytesOf(const Header& h) {
    return (h.width * h.bitsPerPixel + 31) / 32 * 4;
}

void readRow(const std::uint8_t* stored, const Header& h, const Palette& colours,
             std::uint32_t* row) {
    const auto width = static_cast<int>(h.width);
    const unsigned bits = h.bitsPerPixel;
    if (bits <= 8) {
        readIndexedRow(stored, bits, colours, row, width);
    } else if (bits == 24) {
        readRgb24Row(stored, row, width);
    } else if (const BitfieldPixels fields = bitfieldsOf(h);
               bits == 32 && h.compression == kRgb && !fields.hasAlpha) {
        readRgb32Row(stored, row, width);
    } else {
        readBitfieldRow(stored, bits, fields, row, width);
    }
}

}  // namespace imageproc::codecs::bmp
