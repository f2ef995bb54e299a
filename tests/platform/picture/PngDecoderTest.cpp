#include <gtest/gtest.h>

#include <QByteArray>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "OldLoader.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {
namespace {

using codecs::DecodeLimits;
using codecs::decodePng;
using codecs::DecodeStatus;

// PNG files of every colour type and depth, written here since the toolkit's writer makes only
// a few of them.
enum ColourType { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

struct Png {
    int width = 37, height = 29;
    ColourType type = kRgb;
    int depth = 8;
    bool interlaced = false;
    std::vector<std::array<std::uint8_t, 4>> palette = {};  // RGBA; alpha below 255 goes to tRNS
    std::vector<std::uint16_t> colourKey = {};              // tRNS of a gray or RGB picture
    bool gamma = false;                                     // a gAMA chunk of 1/2.2
    std::size_t writtenPalette = 0;                         // above 0: PLTE holds only so many
};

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

// Every sample differs from its neighbours and the alphas take every value.
std::uint32_t sample(const Png& png, int x, int y, int channel) {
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
                const std::uint32_t v = sample(png, x, y, c);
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

std::vector<std::array<std::uint8_t, 4>> palette(int count, bool translucent) {
    std::vector<std::array<std::uint8_t, 4>> p;
    for (int i = 0; i < count; ++i) {
        const auto alpha = static_cast<std::uint8_t>(translucent ? (i * 97 + 3) % 256 : 255);
        p.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                     static_cast<std::uint8_t>(i * 101), alpha});
    }
    if (translucent && count > 2) p[count - 1][3] = 255;  // a shorter tRNS
    return p;
}

struct Case {
    std::string name;
    Png png;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// An RGB picture whose colour at (1, 1) is its transparent colour.
Png rgbKeyed(int depth) {
    Png png{.type = kRgb, .depth = depth};
    for (int c = 0; c < 3; ++c)
        png.colourKey.push_back(static_cast<std::uint16_t>(sample(png, 1, 1, c)));
    return png;
}

std::vector<Case> cases() {
    std::vector<Case> out;
    const auto add = [&](std::string name, Png png) {
        out.push_back({std::move(name), png});
        png.interlaced = true;
        out.push_back({out.back().name + "Interlaced", png});
    };
    for (int depth : {1, 2, 4, 8, 16}) {
        add("gray" + std::to_string(depth), {.type = kGray, .depth = depth});
        add("gray" + std::to_string(depth) + "ColourKey",
            {.type = kGray, .depth = depth, .colourKey = {static_cast<std::uint16_t>(1)}});
    }
    for (int depth : {1, 2, 4, 8}) {
        add("palette" + std::to_string(depth),
            {.type = kPalette, .depth = depth, .palette = palette(1 << depth, false)});
        add("palette" + std::to_string(depth) + "Translucent",
            {.type = kPalette, .depth = depth, .palette = palette(1 << depth, true)});
    }
    add("paletteShorterThanDepth", {.type = kPalette, .depth = 8, .palette = palette(20, true)});
    for (int depth : {8, 16}) {
        const std::string d = std::to_string(depth);
        add("rgb" + d, {.type = kRgb, .depth = depth});
        add("grayAlpha" + d, {.type = kGrayAlpha, .depth = depth});
        add("rgba" + d, {.type = kRgba, .depth = depth});
    }
    add("rgb8ColourKey", rgbKeyed(8));
    add("rgbWithGamma", {.type = kRgb, .depth = 8, .gamma = true});
    add("rgbaWithGamma", {.type = kRgba, .depth = 16, .gamma = true});
    return out;
}

class PngSameAsBefore : public ::testing::TestWithParam<Case> {};

TEST_P(PngSameAsBefore, givesThePixelsTheOldLoaderShowed) {
    const std::string bytes = pngFile(GetParam().png);
    const QImage expected = oldLoaderPixels(bytes);
    ASSERT_FALSE(expected.isNull());
    PixelBuffer out;
    const auto result = decodePng(asBytes(bytes), {}, out);
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(samePixels(out, expected));
}

INSTANTIATE_TEST_SUITE_P(Png, PngSameAsBefore, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// Every colour at every alpha, composed as the painter composes.
TEST(PngDecoder, composesEveryAlphaAsThePainterDid) {
    QImage picture(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            picture.setPixel(x, y, qRgba(x, 255 - x, (x * 7) & 255, y));
    const std::string bytes = encoded(picture, "png");
    PixelBuffer out;
    ASSERT_TRUE(decodePng(asBytes(bytes), {}, out).decoded());
    EXPECT_TRUE(samePixels(out, oldLoaderPixels(bytes)));
}

// The toolkit's reader showed the first colour there; black, as for the other formats.
TEST(PngDecoder, anIndexPastThePaletteShowsBlack) {
    const Png png{.width = 4,
                  .height = 1,
                  .type = kPalette,
                  .depth = 2,
                  .palette = palette(4, false),
                  .writtenPalette = 2};
    PixelBuffer out;
    ASSERT_TRUE(decodePng(asBytes(pngFile(png)), {}, out).decoded());
    for (int x = 0; x < 4; ++x) {
        const auto& c = png.palette[sample(png, x, 0, 0)];
        const std::uint32_t want = sample(png, x, 0, 0) < 2
                                       ? PixelBuffer::kOpaque | c[0] << 16 | c[1] << 8 | c[2]
                                       : PixelBuffer::kOpaque;
        EXPECT_EQ(out.row(0)[x], want) << x;
    }
}

// The toolkit's reader misread 16-bit RGB with a transparent colour (its samples shifted into
// the alpha channel); these are the file's pixels.
TEST(PngDecoder, keysSixteenBitColourAsTheFileSays) {
    Png png = rgbKeyed(16);
    png.interlaced = true;
    PixelBuffer out;
    ASSERT_TRUE(decodePng(asBytes(pngFile(png)), {}, out).decoded());
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            std::uint32_t want = codecs::kPictureBackground;
            if (x != 1 || y != 1) {
                want = PixelBuffer::kOpaque;
                for (int c = 0; c < 3; ++c)
                    want |= (sample(png, x, y, c) + 128) / 257 << (16 - 8 * c);
            }
            ASSERT_EQ(out.row(y)[x], want) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(PngDecoder, readsWhatTheToolkitWrote) {
    const std::string bytes = encoded(gradientPicture(300, 200), "png");
    PixelBuffer out;
    ASSERT_TRUE(decodePng(asBytes(bytes), {}, out).decoded());
    EXPECT_TRUE(samePixels(out, gradientPicture(300, 200)));
}

struct Refusal {
    std::string name;
    std::string bytes;
    std::string reason;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class PngRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(PngRefused, withItsReason) {
    PixelBuffer out;
    const auto result = decodePng(asBytes(GetParam().bytes), {}, out);
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_EQ(result.reason, GetParam().reason);
}

std::string withByteFlipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
}

std::vector<Refusal> refusals() {
    const std::string good = pngFile({.type = kRgba, .depth = 8});
    const std::string badCrc =
        "The picture file is damaged: its PNG data has a chunk whose CRC is wrong";
    const std::string incomplete = "The picture file is cut off: its PNG data ends early";
    const std::size_t idat = good.find("IDAT");
    const std::size_t text = good.find("tEXt");
    const std::size_t end = good.find("IEND");
    std::string brokenStream = good;
    {  // the deflate data damaged, its CRC made right again
        const std::uint32_t length = static_cast<std::uint8_t>(good[idat - 1]) |
                                     static_cast<std::uint8_t>(good[idat - 2]) << 8;
        brokenStream[idat + 4] = '\x7F';  // zlib header: a wrong compression method
        const std::string body = brokenStream.substr(idat, 4 + length);
        std::string fixed;
        putBe32(fixed, crc(body));
        brokenStream.replace(idat + 4 + length, 4, fixed);
    }
    return {
        {"badCrcOfThePixels", withByteFlipped(good, text - 5), badCrc},
        {"badCrcOfTheHeader", withByteFlipped(good, 8 + 8 + 13), badCrc},
        {"badCrcOfAComment", withByteFlipped(good, text + 6), badCrc},
        {"damagedPixelData", brokenStream,
         "The picture file is damaged: its PNG compressed data cannot be unpacked"},
        {"cutInTheHeader", good.substr(0, 20), incomplete},
        {"cutInThePixels", cut(good, 0.5), incomplete},
        {"cutBeforeTheEnd", good.substr(0, end - 4), incomplete},
        {"cutInTheEnd", good.substr(0, good.size() - 2), incomplete},
    };
}

INSTANTIATE_TEST_SUITE_P(Png, PngRefused, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return info.param.name; });

// A small picture whose header announces width x height.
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

TEST(PngDecoder, refusesATooLargePictureFromItsHeader) {
    PixelBuffer out;
    DecodeLimits limits;
    limits.maxSide = 800;
    const auto oversized = decodePng(asBytes(pngClaiming(8192, 2)), limits, out);
    EXPECT_EQ(oversized.status, DecodeStatus::Oversized);
    EXPECT_EQ(oversized.width, 8192);
    EXPECT_EQ(out.capacityBytes(), 0u);
    const auto tooLarge = decodePng(asBytes(pngClaiming(40000, 2000)), {}, out);
    EXPECT_EQ(tooLarge.reason,
              "The picture is too large to load: 40000 x 2000 pixels need more than 256 MB");
    EXPECT_EQ(out.capacityBytes(), 0u);
}

}  // namespace
}  // namespace imageproc::testing
