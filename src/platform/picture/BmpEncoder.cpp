#include "platform/picture/BmpEncoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/Cpu.h"
#include "platform/Simd.h"
#include "platform/picture/BmpLayout.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

namespace bmpfile {

namespace {

// A bitmap row's pixels: blue, green, red, three bytes for each pixel 0xFFRRGGBB.
void bgrRowPlain(std::span<const std::uint32_t> line, unsigned char* out) {
    for (const std::uint32_t p : line) {
        *out++ = static_cast<unsigned char>(p & 0xFF);
        *out++ = static_cast<unsigned char>((p >> 8) & 0xFF);
        *out++ = static_cast<unsigned char>((p >> 16) & 0xFF);
    }
}

#if IMAGEPROC_SIMD_SSSE3
// Four pixels' 12 bytes, then four zero bytes.
IMAGEPROC_TARGET_SSSE3 inline __m128i packedBgr(const std::uint32_t* four) {
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(four)), pack);
}

// Sixteen pixels a step: four loads of four, each without its 0xFF bytes, joined into three
// stores.
IMAGEPROC_TARGET_SSSE3 void bgrRowSsse3(std::span<const std::uint32_t> line, unsigned char* out) {
    std::size_t k = 0;
    for (; k + 16 <= line.size(); k += 16, out += 48) {
        const std::uint32_t* at = line.data() + k;
        const __m128i a = packedBgr(at), b = packedBgr(at + 4), c = packedBgr(at + 8),
                      d = packedBgr(at + 12);
        auto* to = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(to + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(to + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    bgrRowPlain(line.subspan(k), out);
}
#endif

void bgrRow(std::span<const std::uint32_t> line, unsigned char* out) {
#if IMAGEPROC_SIMD_SSSE3
    if (cpu::allows(cpu::Level::Ssse3)) {
        bgrRowSsse3(line, out);
        return;
    }
#endif
    bgrRowPlain(line, out);
}

void putLe(unsigned char* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::size_t rowBytes(std::int64_t width) {
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

std::int64_t fileBytes(std::int64_t width, std::int64_t height) {
    return static_cast<std::int64_t>(kHeaderBytes) +
           static_cast<std::int64_t>(rowBytes(width)) * height;
}

void writeHeader(unsigned char* h, int width, int height) {
    const auto pixelBytes = static_cast<std::uint32_t>(rowBytes(width) * height);
    h[0] = 'B';
    h[1] = 'M';
    putLe(h + 2, static_cast<std::uint32_t>(kHeaderBytes) + pixelBytes, 4);
    putLe(h + 6, 0, 4);  // reserved
    putLe(h + 10, kHeaderBytes, 4);
    putLe(h + 14, 40, 4);  // BITMAPINFOHEADER
    putLe(h + 18, static_cast<std::uint32_t>(width), 4);
    putLe(h + 22, static_cast<std::uint32_t>(height), 4);  // positive: bottom-up
    putLe(h + 26, 1, 2);                                   // planes
    putLe(h + 28, 24, 2);                                  // bits per pixel
    putLe(h + 30, 0, 4);                                   // BI_RGB
    putLe(h + 34, pixelBytes, 4);
    putLe(h + 38, 3780, 4);  // 96 dots per inch, in pixels per metre
    putLe(h + 42, 3780, 4);
    putLe(h + 46, 0, 4);
    putLe(h + 50, 0, 4);
}

void packRow(std::span<const std::uint32_t> line, unsigned char* out) {
    bgrRow(line, out);
    std::memset(out + 3 * line.size(), 0,
                rowBytes(static_cast<std::int64_t>(line.size())) - 3 * line.size());
}

}  // namespace bmpfile

namespace {

using bmpfile::kHeaderBytes;

// A 24-bit Windows bitmap of the pixels, bottom-up, rows padded to four bytes.
class BitmapSource final : public ByteSource {
public:
    explicit BitmapSource(const PixelBuffer& image)
        : image_(image), rowBytes_(bmpfile::rowBytes(image.width())) {
        bmpfile::writeHeader(header_, image.width(), image.height());
    }

    std::size_t size() const override {
        return kHeaderBytes + rowBytes_ * static_cast<std::size_t>(image_.height());
    }

    void read(std::size_t offset, std::span<char> into) const override {
        auto* out = reinterpret_cast<unsigned char*>(into.data());
        std::size_t left = into.size();
        if (offset < kHeaderBytes) {
            const std::size_t n = std::min(left, kHeaderBytes - offset);
            std::memcpy(out, header_ + offset, n);
            out += n;
            left -= n;
            offset += n;
        }
        while (left > 0) {
            const std::size_t inPixels = offset - kHeaderBytes;
            const std::size_t fileRow = inPixels / rowBytes_;
            const std::size_t at = inPixels % rowBytes_;
            const std::size_t n = std::min(left, rowBytes_ - at);
            if (at == 0 && n == rowBytes_) {
                writeRow(fileRow, out);
            } else {
                // A row the chunk cuts: made whole aside, and the part asked for copied.
                partial_.resize(rowBytes_);
                writeRow(fileRow, partial_.data());
                std::memcpy(out, partial_.data() + at, n);
            }
            out += n;
            left -= n;
            offset += n;
        }
    }

private:
    // File row r holds picture row height - 1 - r: the rows go bottom-up, each padded to four
    // bytes with zeros.
    void writeRow(std::size_t fileRow, unsigned char* out) const {
        const auto width = static_cast<std::size_t>(image_.width());
        bmpfile::packRow({image_.row(image_.height() - 1 - static_cast<int>(fileRow)), width}, out);
    }

    const PixelBuffer& image_;
    std::size_t rowBytes_;
    unsigned char header_[kHeaderBytes];
    mutable std::vector<unsigned char> partial_;
};

}  // namespace

std::string bitmapFileBytes(const PixelBuffer& image) {
    const BitmapSource source(image);
    std::string out(source.size(), '\0');
    source.read(0, std::span<char>(out.data(), out.size()));
    return out;
}

std::unique_ptr<ByteSource> bitmapFileSource(const PixelBuffer& pixels) {
    return std::make_unique<BitmapSource>(pixels);
}

}  // namespace imageproc
