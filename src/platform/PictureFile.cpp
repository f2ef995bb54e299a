#include "platform/PictureFile.h"

#include <cstdint>

#include "platform/AtomicFile.h"
#include "platform/PixelBuffer.h"

namespace imageproc {

namespace {

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string bitmapFileBytes(const PixelBuffer& image) {
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * height;
    constexpr std::uint32_t kHeaderBytes = 14 + 40;

    std::string out;
    out.reserve(kHeaderBytes + pixelBytes);
    out += "BM";
    putLe(out, kHeaderBytes + pixelBytes, 4);
    putLe(out, 0, 4);  // reserved
    putLe(out, kHeaderBytes, 4);
    putLe(out, 40, 4);  // BITMAPINFOHEADER
    putLe(out, width, 4);
    putLe(out, height, 4);  // positive: rows bottom-up
    putLe(out, 1, 2);       // planes
    putLe(out, 24, 2);      // bits per pixel
    putLe(out, 0, 4);       // BI_RGB
    putLe(out, pixelBytes, 4);
    putLe(out, 3780, 4);  // 96 dots per inch, in pixels per metre
    putLe(out, 3780, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    // The rows, bottom-up, each padded to four bytes, written in place: appending them byte by
    // byte took most of a save's time.
    out.resize(kHeaderBytes + pixelBytes, '\0');
    auto* row = reinterpret_cast<unsigned char*>(out.data()) + kHeaderBytes;
    for (int y = image.height() - 1; y >= 0; --y, row += rowBytes) {
        const std::uint32_t* line = image.row(y);
        unsigned char* pixel = row;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            const std::uint32_t p = line[x];
            pixel[0] = static_cast<unsigned char>(p & 0xFF);          // blue
            pixel[1] = static_cast<unsigned char>((p >> 8) & 0xFF);   // green
            pixel[2] = static_cast<unsigned char>((p >> 16) & 0xFF);  // red
        }
    }
    return out;
}

std::string SavePicture(const PixelBuffer& pixels, const std::string& path) {
    if (pixels.empty()) return "There is no picture to save";
    return writeFileAtomically(path, bitmapFileBytes(pixels));
}

}  // namespace imageproc
