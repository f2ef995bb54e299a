// The GIF decoder's refusals, each with its reason, and the sizes it takes from the header.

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
using codecs::DecodeLimits;
using codecs::DecodeStatus;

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
