#include "GifFiles.h"

#include <map>
#include <utility>

namespace imageproc::testing {

namespace {

void putLe16(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void putPalette(std::string& out, const Palette& palette) {
    for (QRgb c : palette) {
        out.push_back(static_cast<char>(qRed(c)));
        out.push_back(static_cast<char>(qGreen(c)));
        out.push_back(static_cast<char>(qBlue(c)));
    }
}

int sizeBits(const Palette& palette) {  // palettes hold 2^(n + 1) entries
    int n = 0;
    while ((2u << n) < palette.size())
        ++n;
    return n;
}

std::vector<int> compress(const std::vector<std::uint8_t>& indices, int minCodeSize,
                          bool clearWhenFull, std::vector<int>& widths) {
    const int clear = 1 << minCodeSize;
    int size = minCodeSize + 1, next = clear + 2;
    std::map<int, int> table;  // (code of a string) * 256 + index -> code of the longer string
    std::vector<int> codes;
    const auto put = [&](int code) {
        codes.push_back(code);
        widths.push_back(size);
    };
    put(clear);
    int w = -1;
    for (std::uint8_t k : indices) {
        if (w < 0) {
            w = k;
            continue;
        }
        if (auto longer = table.find(w * 256 + k); longer != table.end()) {
            w = longer->second;
            continue;
        }
        put(w);
        if (next < 4096) {
            table[w * 256 + k] = next++;
            if (next > (1 << size) && size < 12) ++size;
        } else if (clearWhenFull) {
            put(clear);
            table.clear();
            next = clear + 2;
            size = minCodeSize + 1;
        }
        w = k;
    }
    if (w >= 0) put(w);
    put(clear + 1);
    return codes;
}

std::string packCodes(const std::vector<int>& codes, const std::vector<int>& widths) {
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        bits |= static_cast<std::uint32_t>(codes[i]) << count;
        count += widths[i];
        for (; count >= 8; count -= 8, bits >>= 8)
            data.push_back(static_cast<char>(bits & 0xFF));
    }
    if (count > 0) data.push_back(static_cast<char>(bits & 0xFF));
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(data, i, n);
    }
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> interlace(const Frame& f) {
    std::vector<std::uint8_t> out;
    for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < f.height; y += step)
            out.insert(out.end(), f.indices.begin() + y * f.width,
                       f.indices.begin() + (y + 1) * f.width);
    }
    return out;
}

std::string frameBytes(const Frame& f) {
    std::string out;
    if (f.transparent >= 0) {
        out += "\x21\xF9\x04\x01";
        putLe16(out, 0);
        out.push_back(static_cast<char>(f.transparent));
        out.push_back(0);
    }
    out.push_back(',');
    for (int v : {f.left, f.top, f.width, f.height})
        putLe16(out, v);
    int flags = f.interlaced ? 0x40 : 0;
    if (!f.local.empty()) flags |= 0x80 | sizeBits(f.local);
    out.push_back(static_cast<char>(flags));
    putPalette(out, f.local);
    out.push_back(static_cast<char>(f.minCodeSize));
    std::vector<int> widths;
    std::vector<int> codes = f.codes;
    if (codes.empty()) {
        codes = compress(f.interlaced ? interlace(f) : f.indices, f.minCodeSize, f.clearWhenFull,
                         widths);
    } else {
        widths.assign(codes.size(), f.minCodeSize + 1);
    }
    return out + packCodes(codes, widths);
}

}  // namespace

std::string gifFile(const Gif& gif) {
    std::string out = "GIF89a";
    putLe16(out, gif.width);
    putLe16(out, gif.height);
    out.push_back(static_cast<char>(gif.global.empty() ? 0 : 0x80 | sizeBits(gif.global)));
    out.push_back(static_cast<char>(gif.background));
    out.push_back(0);
    putPalette(out, gif.global);
    out += gif.beforeFrames;
    for (const Frame& f : gif.frames)
        out += frameBytes(f);
    return out + ";";
}

Palette rainbow(int count) {
    Palette p;
    for (int i = 0; i < count; ++i)
        p.push_back(qRgb(i * 37 % 256, 255 - i * 11 % 256, i * 101 % 256));
    return p;
}

std::vector<std::uint8_t> gifIndices(int width, int height, int colours) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(static_cast<std::uint8_t>(((x / 3) * (y / 2) + (x * y) % 7) % colours));
    return out;
}

Frame fullFrame(int width, int height, int colours) {
    Frame f;
    f.width = width;
    f.height = height;
    f.indices = gifIndices(width, height, colours);
    return f;
}

Gif single(int width, int height, Frame frame, Palette global) {
    Gif g;
    g.width = width;
    g.height = height;
    g.global = std::move(global);
    g.frames.push_back(std::move(frame));
    return g;
}

}  // namespace imageproc::testing
