#include "BmpFiles.h"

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
    putLe(info, f.pixels.size(), 4);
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

}  // namespace imageproc::testing
