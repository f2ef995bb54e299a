#include "platform/PictureFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/PixelBuffer.h"

namespace imageproc {

namespace {

constexpr std::size_t kHeaderBytes = 14 + 40;

void putLe(unsigned char* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// A 24-bit Windows bitmap of the pixels, made a row at a time as the file is written, so that a
// save never holds a second copy of the picture.
class BitmapSource final : public ByteSource {
public:
    explicit BitmapSource(const PixelBuffer& image)
        : image_(image),
          rowBytes_((static_cast<std::size_t>(image.width()) * 3 + 3) & ~std::size_t{3}) {
        const auto pixelBytes = static_cast<std::uint32_t>(rowBytes_ * image.height());
        unsigned char* h = header_;
        h[0] = 'B';
        h[1] = 'M';
        putLe(h + 2, static_cast<std::uint32_t>(kHeaderBytes) + pixelBytes, 4);
        putLe(h + 6, 0, 4);  // reserved
        putLe(h + 10, kHeaderBytes, 4);
        putLe(h + 14, 40, 4);  // BITMAPINFOHEADER
        putLe(h + 18, static_cast<std::uint32_t>(image.width()), 4);
        putLe(h + 22, static_cast<std::uint32_t>(image.height()), 4);  // positive: bottom-up
        putLe(h + 26, 1, 2);                                           // planes
        putLe(h + 28, 24, 2);                                          // bits per pixel
        putLe(h + 30, 0, 4);                                           // BI_RGB
        putLe(h + 34, pixelBytes, 4);
        putLe(h + 38, 3780, 4);  // 96 dots per inch, in pixels per metre
        putLe(h + 42, 3780, 4);
        putLe(h + 46, 0, 4);
        putLe(h + 50, 0, 4);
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
        const std::uint32_t* line = image_.row(image_.height() - 1 - static_cast<int>(fileRow));
        const int width = image_.width();
        for (int x = 0; x < width; ++x, out += 3) {
            const std::uint32_t p = line[x];
            out[0] = static_cast<unsigned char>(p & 0xFF);          // blue
            out[1] = static_cast<unsigned char>((p >> 8) & 0xFF);   // green
            out[2] = static_cast<unsigned char>((p >> 16) & 0xFF);  // red
        }
        for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowBytes_; ++pad)
            *out++ = 0;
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

std::string SavePicture(const PixelBuffer& pixels, const std::string& path) {
    if (pixels.empty()) return "There is no picture to save";
    return writeFileAtomically(path, BitmapSource(pixels));
}

}  // namespace imageproc
