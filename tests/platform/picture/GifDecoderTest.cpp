// The GIF decoder against the old loader's pixels, and what it shows where that loader made pixels
// up or read past its palette.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GifFiles.h"
#include "OldLoader.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {
namespace {

using namespace std::string_literals;

using codecs::decodeGif;
using codecs::DecodeStatus;
using codecs::kPictureBackground;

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

}  // namespace
}  // namespace imageproc::testing
