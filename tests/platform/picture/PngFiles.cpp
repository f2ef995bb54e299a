#include "PngFiles.h"

#include <QByteArray>
#include <span>

namespace imageproc::testing {

namespace {

int channels(ColourType type) {
    switch (type) {
        case kGray:
        case kPalette:
            return 1;
        case kGrayAlpha:
            return 2;
        case kRgb:
            return 3;
        case kRgba:
            return 4;
    }
    return 0;
}

std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    putBe32(out, crc(body));
    return out;
}

// The filtered rows (filter type 0) of the pixels (x0 + i * dx, y0 + j * dy).
std::string rows(const Png& png, int x0, int y0, int dx, int dy) {
    std::string out;
    const int n = channels(png.type);
    for (int y = y0; y < png.height; y += dy) {
        out.push_back(0);
        std::uint32_t bits = 0;
        int count = 0;
        for (int x = x0; x < png.width; x += dx) {
            for (int c = 0; c < n; ++c) {
                const std::uint32_t v = pngSample(png, x, y, c);
                if (png.depth == 16) {
                    out.push_back(static_cast<char>(v >> 8));
                    out.push_back(static_cast<char>(v & 0xFF));
                    continue;
                }
                bits = bits << png.depth | v;
                count += png.depth;
                if (count == 8) {
                    out.push_back(static_cast<char>(bits));
                    bits = 0;
                    count = 0;
                }
            }
        }
        if (count > 0) out.push_back(static_cast<char>(bits << (8 - count)));
    }
    return out;
}

}  // namespace

std::uint32_t pngSample(const Png& png, int x, int y, int channel) {
    const std::uint32_t top = (1u << png.depth) - 1;
    const bool alpha =
        (png.type == kGrayAlpha && channel == 1) || (png.type == kRgba && channel == 3);
    std::uint32_t v;
    if (png.depth == 16) {
        v = alpha ? (x * 1787u + y * 65535u / 28u) : (x * 7919u + y * 104729u + channel * 12345u);
        if (alpha && x == 0) v = 0;
        if (alpha && x == 1) v = 65535;
    } else {
        v = alpha ? (x * 11u + y * 37u) : (x * 7u + y * 13u + channel * 50u);
    }
    if (png.type == kPalette) return v % png.palette.size();
    return v & top;
}

std::uint32_t crc(const std::string& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBe32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string pngFile(const Png& png) {
    std::string header;
    putBe32(header, static_cast<std::uint32_t>(png.width));
    putBe32(header, static_cast<std::uint32_t>(png.height));
    header += {static_cast<char>(png.depth), static_cast<char>(png.type), 0, 0,
               static_cast<char>(png.interlaced ? 1 : 0)};
    std::string out = "\x89PNG\r\n\x1a\n";
    out += chunk("IHDR", header);
    if (png.gamma) {
        std::string g;
        putBe32(g, 45455);
        out += chunk("gAMA", g);
    }
    if (!png.palette.empty()) {
        std::string plte, trns;
        const std::size_t written = png.writtenPalette ? png.writtenPalette : png.palette.size();
        for (const auto& c : std::span(png.palette).first(written)) {
            plte += {static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])};
            trns.push_back(static_cast<char>(c[3]));
        }
        out += chunk("PLTE", plte);
        while (!trns.empty() && trns.back() == '\xFF')
            trns.pop_back();
        if (!trns.empty()) out += chunk("tRNS", trns);
    }
    if (!png.colourKey.empty()) {
        std::string trns;
        for (std::uint16_t v : png.colourKey)
            trns += {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
        out += chunk("tRNS", trns);
    }
    std::string raw;
    if (png.interlaced) {
        static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                              {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                              {0, 1, 1, 2}};
        for (const auto& p : kPasses)
            if (p[0] < png.width && p[1] < png.height) raw += rows(png, p[0], p[1], p[2], p[3]);
    } else {
        raw = rows(png, 0, 0, 1, 1);
    }
    const QByteArray packed = qCompress(QByteArray::fromStdString(raw));
    out += chunk("IDAT", packed.toStdString().substr(4));  // past qCompress's length prefix
    out += chunk("tEXt", std::string("Comment\0made by the test", 24));
    return out + chunk("IEND", "");
}

std::vector<std::array<std::uint8_t, 4>> pngPalette(int count, bool translucent) {
    std::vector<std::array<std::uint8_t, 4>> p;
    for (int i = 0; i < count; ++i) {
        const auto alpha = static_cast<std::uint8_t>(translucent ? (i * 97 + 3) % 256 : 255);
        p.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 101), alpha});
    }
    if (translucent && count > 2) p[count - 1][3] = 255;  // a shorter tRNS
    return p;
}

std::string pngClaiming(int width, int height) {
    std::string bytes = pngFile({.width = 4, .height = 4});
    std::string header;
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header, static_cast<std::uint32_t>(height));
    bytes.replace(16, 8, header);
    std::string fixed;
    putBe32(fixed, crc(bytes.substr(12, 17)));
    return bytes.replace(29, 4, fixed);
}

}  // namespace imageproc::testing
