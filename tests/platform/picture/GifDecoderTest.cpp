#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OldLoader.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {
namespace {

using namespace std::string_literals;

using codecs::decodeGif;
using codecs::DecodeLimits;
using codecs::DecodeStatus;
using codecs::kPictureBackground;

using Palette = std::vector<QRgb>;

// GIF files as encoders write them: LZW data compressed with a growing code table, or
// deliberately broken where a case says so.
struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;  // rows top to bottom, interlaced on writing if asked
    Palette local;
    bool interlaced = false;
    int transparent = -1;  // a graphic control extension before the frame
    int minCodeSize = 8;
    bool clearWhenFull = true;  // else the table stays full, as some encoders leave it
    std::vector<int> codes;     // when given, written instead of the compressed indices
};

struct Gif {
    int width = 0, height = 0;
    Palette global;
    int background = 0;
    std::string beforeFrames;  // extension blocks
    std::vector<Frame> frames;
};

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

// Indices that repeat enough to compress, with a few surprises.
std::vector<std::uint8_t> indices(int width, int height, int colours) {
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
    f.indices = indices(width, height, colours);
    return f;
}

struct SameAsBefore {
    std::string name;
    Gif gif;
};

void PrintTo(const SameAsBefore& c, std::ostream* os) {
    *os << c.name;
}

class GifSameAsBefore : public ::testing::TestWithParam<SameAsBefore> {};

TEST_P(GifSameAsBefore, givesThePixelsTheOldLoaderShowed) {
    const std::string bytes = gifFile(GetParam().gif);
    const QImage expected = oldLoaderPixels(bytes);
    ASSERT_FALSE(expected.isNull());
    PixelBuffer out;
    const auto result = decodeGif(asBytes(bytes), {}, out);
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(samePixels(out, expected));
}

Gif single(int width, int height, Frame frame, Palette global = rainbow(256)) {
    Gif g;
    g.width = width;
    g.height = height;
    g.global = std::move(global);
    g.frames.push_back(std::move(frame));
    return g;
}

Frame with(Frame f, auto change) {
    change(f);
    return f;
}

std::vector<SameAsBefore> sameAsBeforeCases() {
    std::vector<SameAsBefore> cases;
    cases.push_back({"eightBitsCompressed", single(61, 47, fullFrame(61, 47, 256))});
    cases.push_back({"twoBitsCompressed",
                     single(40, 30, with(fullFrame(40, 30, 4), [](Frame& f) { f.minCodeSize = 2; }),
                            rainbow(4))});
    // Large enough to fill the code table: cleared when full, or left full.
    cases.push_back({"tableFilledAndCleared", single(300, 200, fullFrame(300, 200, 200))});
    cases.push_back({"tableLeftFull", single(300, 200, with(fullFrame(300, 200, 200), [](Frame& f) {
                                                 f.clearWhenFull = false;
                                             }))});
    for (int height : {1, 2, 5, 8, 9, 17, 40}) {
        cases.push_back({"interlacedHeight" + std::to_string(height),
                         single(13, height, with(fullFrame(13, height, 256), [](Frame& f) {
                                    f.interlaced = true;
                                }))});
    }
    cases.push_back(
        {"localPaletteOverGlobal", single(20, 10, with(fullFrame(20, 10, 16), [](Frame& f) {
                                              f.local = rainbow(16);
                                              std::reverse(f.local.begin(), f.local.end());
                                              f.minCodeSize = 4;
                                          }))});
    cases.push_back({"localPaletteOnly", single(20, 10,
                                                with(fullFrame(20, 10, 8),
                                                     [](Frame& f) {
                                                         f.local = rainbow(8);
                                                         f.minCodeSize = 3;
                                                     }),
                                                {})});
    cases.push_back({"transparentIndex", single(20, 10, with(fullFrame(20, 10, 16), [](Frame& f) {
                                                    f.transparent = 3;
                                                }))});
    cases.push_back(
        {"transparentInterlaced", single(20, 19, with(fullFrame(20, 19, 16), [](Frame& f) {
                                             f.transparent = 0;
                                             f.interlaced = true;
                                         }))});
    // The rest of the screen: the background colour, the picture box's when transparent.
    Gif offset = single(30, 20, with(fullFrame(10, 8, 256), [](Frame& f) {
                            f.left = 7;
                            f.top = 5;
                        }));
    offset.background = 9;
    cases.push_back({"frameOffsetShowsBackgroundColour", offset});
    cases.push_back(
        {"frameOffsetTransparent", single(30, 20, with(fullFrame(10, 8, 256), [](Frame& f) {
                                              f.left = 3;
                                              f.top = 11;
                                              f.transparent = 5;
                                          }))});
    cases.push_back({"frameOffsetNoPalette", single(30, 20,
                                                    with(fullFrame(10, 8, 4),
                                                         [](Frame& f) {
                                                             f.left = 3;
                                                             f.top = 2;
                                                             f.local = rainbow(4);
                                                             f.minCodeSize = 2;
                                                         }),
                                                    {})});
    cases.push_back(
        {"frameClippedByScreen", single(12, 9, with(fullFrame(10, 8, 256), [](Frame& f) {
                                            f.left = 5;
                                            f.top = 4;
                                        }))});
    cases.push_back(
        {"screenOfSizeZeroTakesTheFrame", single(0, 0, with(fullFrame(10, 8, 256), [](Frame& f) {
                                                     f.left = 2;
                                                     f.top = 1;
                                                 }))});
    Gif animation = single(16, 16, fullFrame(16, 16, 256));
    animation.frames.push_back(with(fullFrame(8, 8, 256), [](Frame& f) { f.left = f.top = 4; }));
    animation.beforeFrames = "\x21\xFF\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"s;
    cases.push_back({"animationShowsItsFirstFrame", animation});
    Gif extensions = single(16, 16, fullFrame(16, 16, 256));
    extensions.beforeFrames = "\x21\xFE\x05hello\x00"s +         // comment
                              "\x21\x99\x03\x01\x02\x03\x00"s +  // unknown
                              "\x21\xFF\x0bXMP DataXMP\x02<x\x00"s;
    cases.push_back({"unknownExtensionsAccepted", extensions});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Gif, GifSameAsBefore, ::testing::ValuesIn(sameAsBeforeCases()),
                         [](const auto& info) { return info.param.name; });

// Where the old reader made up pixels, or read memory it had not set, these are the pixels.
TEST(GifDecoder, anIndexPastThePaletteShowsBlack) {
    Frame f = fullFrame(4, 1, 4);
    f.indices = {0, 3, 4, 200};
    const std::string bytes = gifFile(single(4, 1, f, rainbow(4)));
    PixelBuffer out;
    ASSERT_TRUE(decodeGif(asBytes(bytes), {}, out).decoded());
    const Palette p = rainbow(4);
    EXPECT_EQ(out.row(0)[0], p[0] | 0xFF000000u);
    EXPECT_EQ(out.row(0)[1], p[3] | 0xFF000000u);
    EXPECT_EQ(out.row(0)[2], 0xFF000000u);
    EXPECT_EQ(out.row(0)[3], 0xFF000000u);
}

TEST(GifDecoder, aScreenBackgroundPastThePaletteIsBlack) {
    Gif g = single(6, 3, with(fullFrame(2, 2, 4), [](Frame& f) { f.left = 1; }), rainbow(4));
    g.background = 7;
    const std::string bytes = gifFile(g);
    PixelBuffer out;
    ASSERT_TRUE(decodeGif(asBytes(bytes), {}, out).decoded());
    EXPECT_EQ(out.row(0)[0], 0xFF000000u);
    EXPECT_EQ(out.row(2)[5], 0xFF000000u);
}

TEST(GifDecoder, aLocalPaletteLeavesTheScreenInTheGlobalBackground) {
    Gif g = single(6, 3, with(fullFrame(2, 2, 4), [](Frame& f) {
                       f.left = 1;
                       f.local = rainbow(4);
                       f.minCodeSize = 2;
                   }));
    g.background = 200;
    const std::string bytes = gifFile(g);
    PixelBuffer out;
    ASSERT_TRUE(decodeGif(asBytes(bytes), {}, out).decoded());
    EXPECT_EQ(out.row(2)[0], rainbow(256)[200] | 0xFF000000u);
}

// The old reader put the rows of an interlaced frame 3 or 4 rows high in the wrong places.
TEST(GifDecoder, placesTheRowsOfShortInterlacedFrames) {
    for (int height : {3, 4, 6, 7}) {
        const Frame f = with(fullFrame(5, height, 256), [](Frame& fr) { fr.interlaced = true; });
        const std::string bytes = gifFile(single(5, height, f));
        PixelBuffer out;
        ASSERT_TRUE(decodeGif(asBytes(bytes), {}, out).decoded()) << height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(out.row(y)[x], rainbow(256)[f.indices[y * 5 + x]] | 0xFF000000u)
                    << "height " << height << " (" << x << ", " << y << ")";
    }
}

TEST(GifDecoder, transparentPixelsShowThePictureBoxBackground) {
    const std::string bytes = gifBytes(2, 1, {qRgb(10, 20, 30), qRgb(1, 2, 3)}, {0, 1}, 1);
    PixelBuffer out;
    ASSERT_TRUE(decodeGif(asBytes(bytes), {}, out).decoded());
    EXPECT_EQ(out.row(0)[0], 0xFF0A141Eu);
    EXPECT_EQ(out.row(0)[1], kPictureBackground);
}

TEST(GifDecoder, codesAfterTheLastPixelAreNotLookedAt) {
    Frame f = fullFrame(2, 1, 4);
    f.codes = {256, 1, 2, 4000 & 511, 257};  // a code beyond the table after both pixels
    const std::string bytes = gifFile(single(2, 1, f));
    PixelBuffer out;
    const auto result = decodeGif(asBytes(bytes), {}, out);
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(samePixels(out, oldLoaderPixels(bytes)));
}

TEST(GifDecoder, reusesTheBufferWithoutStalePixels) {
    PixelBuffer out;
    const std::string large = gifFile(single(40, 30, fullFrame(40, 30, 256)));
    ASSERT_TRUE(decodeGif(asBytes(large), {}, out).decoded());
    const std::string small =
        gifFile(single(9, 7, with(fullFrame(3, 2, 256), [](Frame& f) { f.left = f.top = 2; })));
    ASSERT_TRUE(decodeGif(asBytes(small), {}, out).decoded());
    EXPECT_TRUE(samePixels(out, oldLoaderPixels(small)));
}

struct Refusal {
    const char* name;
    std::string bytes;
    std::string reason;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class GifRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(GifRefused, withItsReason) {
    PixelBuffer out;
    const auto result = decodeGif(asBytes(GetParam().bytes), {}, out);
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_EQ(result.reason, GetParam().reason);
}

std::string withCodes(std::vector<int> codes, int width = 8) {
    Frame f = fullFrame(width, 1, 256);
    f.codes = std::move(codes);
    return gifFile(single(width, 1, f));
}

std::string withMinCodeSize(int size) {
    std::string bytes = gifFile(single(8, 8, fullFrame(8, 8, 256)));
    bytes[13 + 3 * 256 + 10] = static_cast<char>(size);
    return bytes;
}

std::vector<Refusal> refusals() {
    const std::string beyond =
        "The picture file is damaged: its GIF compressed data has an LZW code beyond the table";
    const std::string badSize =
        "The picture file is damaged: its GIF data has an LZW minimum code size outside 2 to 8";
    const std::string incomplete = "The picture file is cut off: its GIF data ends early";
    const std::string good = gifFile(single(50, 40, fullFrame(50, 40, 256)));
    return {
        {"codeBeyondTheTable", withCodes({256, 1, 300, 2, 3, 4, 5, 6, 7, 257}), beyond},
        {"codeBeyondTheTableAfterAnEntry", withCodes({256, 1, 258, 300, 2, 3, 4, 5, 257}), beyond},
        {"firstCodeAfterClearNotALiteral", withCodes({256, 258, 1, 2, 3, 4, 5, 6, 7, 257}), beyond},
        {"endCodeBeforeTheLastPixel", withCodes({256, 1, 2, 257}),
         "The picture file is damaged: its GIF compressed data ends before the picture is whole"},
        {"minCodeSize0", withMinCodeSize(0), badSize},
        {"minCodeSize1", withMinCodeSize(1), badSize},
        {"minCodeSize9", withMinCodeSize(9), badSize},
        {"minCodeSize12", withMinCodeSize(12), badSize},
        {"noImage", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"s,
         "The file holds no picture: its GIF data has no image"},
        {"onlyExtensions", "GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xFE\x01x\x00;"s,
         "The file holds no picture: its GIF data has no image"},
        {"cutInTheHeader", cut(good, 0.005), incomplete},
        {"cutInThePalette", cut(good, 0.2), incomplete},
        {"cutInThePixels", cut(good, 0.7), incomplete},
        {"cutBeforeTheLastBlockEnd", good.substr(0, good.size() - 2), incomplete},
        {"unknownBlock", good.substr(0, 13 + 768) + "\x42",
         "The picture file is damaged: its GIF data has a block of unknown kind"},
    };
}

INSTANTIATE_TEST_SUITE_P(Gif, GifRefused, ::testing::ValuesIn(refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifDecoder, aCutAfterThePixelsLosesNothing) {
    const std::string good = gifFile(single(50, 40, fullFrame(50, 40, 256)));
    PixelBuffer out;
    EXPECT_TRUE(decodeGif(asBytes(good.substr(0, good.size() - 1)), {}, out).decoded());
}

TEST(GifDecoder, refusesATooLargeScreenFromItsHeader) {
    const std::string bytes = gifClaiming(8192, 8192);
    ASSERT_LT(bytes.size(), 1000u);
    PixelBuffer out;
    DecodeLimits limits;
    limits.maxSide = 800;
    const auto oversized = decodeGif(asBytes(bytes), limits, out);
    EXPECT_EQ(oversized.status, DecodeStatus::Oversized);
    EXPECT_EQ(oversized.width, 8192);
    EXPECT_EQ(oversized.height, 8192);
    EXPECT_EQ(out.capacityBytes(), 0u);
    const auto tooLarge = decodeGif(asBytes(gifClaiming(9000, 9000)), {}, out);
    EXPECT_EQ(tooLarge.reason,
              "The picture is too large to load: 9000 x 9000 pixels need more than 256 MB");
    EXPECT_EQ(out.capacityBytes(), 0u);
}

TEST(GifDecoder, refusesAFrameTooLargeToDecodeEvenOnASmallScreen) {
    const std::string bytes = gifFile(single(10, 10, with(fullFrame(1, 1, 4), [](Frame& f) {
                                                 f.width = 65535;
                                                 f.height = 65535;
                                             })));
    PixelBuffer out;
    const auto result = decodeGif(asBytes(bytes), {}, out);
    EXPECT_EQ(result.reason,
              "The picture is too large to load: 65535 x 65535 pixels need more than 256 MB");
}

}  // namespace
}  // namespace imageproc::testing
