// The PNG decoder against the old loader's pixels, what it shows where that loader was wrong,
// and its refusals.

#include <gtest/gtest.h>

#include <QByteArray>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "OldLoader.h"
#include "PngFiles.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {
namespace {

using codecs::DecodeLimits;
using codecs::decodePng;
using codecs::DecodeStatus;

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
        png.colourKey.push_back(static_cast<std::uint16_t>(pngSample(png, 1, 1, c)));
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
            {.type = kPalette, .depth = depth, .palette = pngPalette(1 << depth, false)});
        add("palette" + std::to_string(depth) + "Translucent",
            {.type = kPalette, .depth = depth, .palette = pngPalette(1 << depth, true)});
    }
    add("paletteShorterThanDepth", {.type = kPalette, .depth = 8, .palette = pngPalette(20, true)});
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
                  .palette = pngPalette(4, false),
                  .writtenPalette = 2};
    PixelBuffer out;
    ASSERT_TRUE(decodePng(asBytes(pngFile(png)), {}, out).decoded());
    for (int x = 0; x < 4; ++x) {
        const auto& c = png.palette[pngSample(png, x, 0, 0)];
        const std::uint32_t want = pngSample(png, x, 0, 0) < 2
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
                    want |= (pngSample(png, x, y, c) + 128) / 257 << (16 - 8 * c);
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
