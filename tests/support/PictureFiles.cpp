#include "support/PictureFiles.h"

#include <QBuffer>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace imageproc::testing {

namespace {

void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putBe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// LZW data that never compresses: 9-bit codes, with a clear code often enough that the code
// table never grows to ten bits.
std::string lzwUncompressed(const std::vector<std::uint8_t>& indices) {
    constexpr std::uint32_t kClear = 256, kEnd = 257;
    std::vector<std::uint32_t> codes{kClear};
    int sinceClear = 0;
    for (std::uint8_t index : indices) {
        if (sinceClear == 250) {
            codes.push_back(kClear);
            sinceClear = 0;
        }
        codes.push_back(index);
        ++sinceClear;
    }
    codes.push_back(kEnd);
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint32_t code : codes) {
        bits |= code << count;
        count += 9;
        for (; count >= 8; count -= 8, bits >>= 8)
            data.push_back(static_cast<char>(bits & 0xFF));
    }
    if (count > 0) data.push_back(static_cast<char>(bits & 0xFF));
    return data;
}

std::string gifHeader(int width, int height) {
    std::string out = "GIF89a";
    putLe(out, static_cast<std::uint32_t>(width), 2);
    putLe(out, static_cast<std::uint32_t>(height), 2);
    out.push_back(static_cast<char>(0xF7));  // a global table of 256 colours
    out.push_back(0);
    out.push_back(0);
    return out;
}

}  // namespace

QImage gradientPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int blue = (x / 256 + 4 * (y / 256) + 7 * x + 3 * y) % 256;
            picture.setPixel(x, y, qRgb(x % 256, y % 256, blue));
        }
    }
    return picture;
}

std::uint32_t patternPixel(int x, int y, std::uint32_t seed) {
    std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^
                      (static_cast<std::uint32_t>(y) * 19349663u) ^ (seed * 83492791u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h & 0xFFFFFFu;
}

QImage patternPicture(int width, int height, std::uint32_t seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | patternPixel(x, y, seed));
    }
    return image;
}

std::string encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format, 95)) throw std::runtime_error("cannot encode");
    return bytes.toStdString();
}

std::string gifBytes(int width, int height, const std::vector<QRgb>& palette,
                     const std::vector<std::uint8_t>& indices, int transparentIndex) {
    std::string out = gifHeader(width, height);
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.push_back(static_cast<char>(qRed(c)));
        out.push_back(static_cast<char>(qGreen(c)));
        out.push_back(static_cast<char>(qBlue(c)));
    }
    if (transparentIndex >= 0) {
        out += "\x21\xF9\x04\x01";  // graphic control: a transparent index
        putLe(out, 0, 2);
        out.push_back(static_cast<char>(transparentIndex));
        out.push_back(0);
    }
    out.push_back(0x2C);
    putLe(out, 0, 4);
    putLe(out, static_cast<std::uint32_t>(width), 2);
    putLe(out, static_cast<std::uint32_t>(height), 2);
    out.push_back(0);
    out.push_back(8);  // LZW minimum code size
    const std::string data = lzwUncompressed(indices);
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(data, i, n);
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

std::string withExifOrientation(const std::string& jpeg, int orientation) {
    std::string tiff = "II*";
    tiff.push_back(0);
    putLe(tiff, 8, 4);       // the first directory
    putLe(tiff, 1, 2);       // one entry:
    putLe(tiff, 0x0112, 2);  // Orientation,
    putLe(tiff, 3, 2);       // SHORT,
    putLe(tiff, 1, 4);       // one value,
    putLe(tiff, static_cast<std::uint32_t>(orientation), 4);
    putLe(tiff, 0, 4);  // no next directory
    std::string app1 = "\xFF\xE1";
    putBe(app1, static_cast<std::uint32_t>(2 + 6 + tiff.size()), 2);
    app1.append("Exif\0\0", 6);
    app1 += tiff;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string bitmapClaiming(int width, int height) {
    std::string out = "BM";
    putLe(out, 54 + 200, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<std::uint32_t>(width), 4);
    putLe(out, static_cast<std::uint32_t>(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    for (int i = 0; i < 5; ++i)
        putLe(out, 0, 4);
    out.append(200, '\x55');
    return out;
}

std::string gifClaiming(int width, int height) {
    const std::vector<std::uint8_t> indices(64, 1);
    std::string out = gifBytes(8, 8, {qRgb(0, 0, 0), qRgb(255, 0, 0)}, indices);
    // The screen and the image descriptor both announce the size.
    const std::string header = gifHeader(width, height);
    out.replace(0, header.size(), header);
    const std::size_t descriptor = 13 + 3 * 256;
    out[descriptor + 5] = static_cast<char>(width & 0xFF);
    out[descriptor + 6] = static_cast<char>((width >> 8) & 0xFF);
    out[descriptor + 7] = static_cast<char>(height & 0xFF);
    out[descriptor + 8] = static_cast<char>((height >> 8) & 0xFF);
    return out;
}

std::string jpegClaiming(int width, int height) {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 30));
    std::string out = encoded(small, "jpg");
    const std::size_t frame = out.find("\xFF\xC0");
    if (frame == std::string::npos) throw std::runtime_error("no baseline frame");
    out[frame + 5] = static_cast<char>((height >> 8) & 0xFF);
    out[frame + 6] = static_cast<char>(height & 0xFF);
    out[frame + 7] = static_cast<char>((width >> 8) & 0xFF);
    out[frame + 8] = static_cast<char>(width & 0xFF);
    return out;
}

std::string cut(const std::string& bytes, double fraction) {
    return bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace imageproc::testing
