// Pictures beyond the desktop's 800 pixels, read by rows from a file, against what was encoded
// (or, for JPEG, the whole decoder); and the limits a header is held against.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "GifFiles.h"
#include "JpegFiles.h"
#include "PngFiles.h"
#include "RowReading.h"
#include "platform/picture/PictureInput.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/RowDecoder.h"
#include "support/BmpFiles.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"

namespace imageproc::testing {
namespace {

using codecs::DecodeLimits;
using codecs::DecodeStatus;

// A picture file and the pixels it holds, top row first.
struct Encoded {
    std::string bytes;
    std::vector<std::uint32_t> pixels;  // empty: those of the whole decoder
};

struct Tall {
    std::string name;
    std::function<Encoded(int width, int height)> make;
};
void PrintTo(const Tall& t, std::ostream* os) {
    *os << t.name;
}

// A 24-bit picture, whose pixels are its stored values; a 1-bit one, held against the whole
// decoder.
Encoded bmp(int width, int height, std::uint16_t bits, bool topDown) {
    const std::vector<std::uint32_t> values = bmpPattern(width, height, 0x1000000);
    BmpFile f = bits == 24 ? directBmp(width, height, 24, values) : indexedBmp(width, height, 1, 2);
    f.height = topDown ? -height : height;
    Encoded e{bytesOf(f), {}};
    if (bits != 24) return e;
    // Stored rows run from the bottom unless the height is negative.
    for (int y = 0; y < height; ++y) {
        const int stored = topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x)
            e.pixels.push_back(0xFF000000u | values[static_cast<std::size_t>(stored) * width + x]);
    }
    return e;
}

Encoded png(int width, int height, bool interlaced) {
    const Png p{
        .width = width, .height = height, .type = kRgb, .depth = 8, .interlaced = interlaced};
    Encoded e{pngFile(p), {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            e.pixels.push_back(0xFF000000u | pngSample(p, x, y, 0) % 256 << 16 |
                               pngSample(p, x, y, 1) % 256 << 8 | pngSample(p, x, y, 2) % 256);
        }
    }
    return e;
}

Encoded gif(int width, int height) {
    const Frame frame = fullFrame(width, height, 256);
    const Palette colours = rainbow(256);
    Encoded e{gifFile(single(width, height, frame, colours)), {}};
    for (std::uint8_t index : frame.indices)
        e.pixels.push_back(0xFF000000u | colours[index]);
    return e;
}

Encoded jpeg(int width, int height, bool progressive) {
    JpegOptions options;
    options.progressive = progressive;
    return {madeJpeg(width, height, options), {}};
}

class TallAndWide : public ::testing::TestWithParam<Tall> {};

TEST_P(TallAndWide, AreReadByRowsFromAFile) {
    TempFolder folder;
    for (auto [width, height] : {std::pair{3, 3000}, std::pair{2500, 4}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Encoded e = GetParam().make(width, height);
        writeFile(folder.file("picture"), e.bytes);
        const codecs::OpenedInput opened = codecs::openPictureInput(folder.file("picture"));
        ASSERT_TRUE(opened.result.decoded()) << opened.result.reason;
        const ReadPicture read = readByRows(*opened.input, {}, 7);
        ASSERT_TRUE(read.result.decoded()) << read.result.reason;
        if (e.pixels.empty()) {
            EXPECT_TRUE(sameOutcome(read, readWhole(e.bytes, {})));
            continue;
        }
        ASSERT_EQ(read.pixels.width(), width);
        ASSERT_EQ(read.pixels.height(), height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(read.pixels.row(y)[x], e.pixels[static_cast<std::size_t>(y) * width + x])
                    << "at (" << x << ", " << y << ")";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TallAndWide,
    ::testing::Values(Tall{"bmp24_bottom_up", [](int w, int h) { return bmp(w, h, 24, false); }},
                      Tall{"bmp24_top_down", [](int w, int h) { return bmp(w, h, 24, true); }},
                      Tall{"bmp1_bottom_up", [](int w, int h) { return bmp(w, h, 1, false); }},
                      Tall{"png_rgb8", [](int w, int h) { return png(w, h, false); }},
                      Tall{"png_rgb8_interlaced", [](int w, int h) { return png(w, h, true); }},
                      Tall{"gif", [](int w, int h) { return gif(w, h); }},
                      Tall{"jpeg_baseline", [](int w, int h) { return jpeg(w, h, false); }},
                      Tall{"jpeg_progressive", [](int w, int h) { return jpeg(w, h, true); }}),
    [](const auto& info) { return info.param.name; });

// ---- The limits, from the header, before any pixel memory is taken.

struct Claim {
    const char* format;
    std::function<std::string(int, int)> claiming;
};
void PrintTo(const Claim& c, std::ostream* os) {
    *os << c.format;
}

class Limits : public ::testing::TestWithParam<Claim> {};

codecs::DecodeResult opened(const std::string& bytes, const DecodeLimits& limits) {
    const codecs::MemoryInput input(bytesOf(bytes));
    return codecs::openRows(input, limits).result;
}

TEST_P(Limits, TooManyPixelsAreRefusedFromTheHeaderWithTheSizeAndTheLimit) {
    DecodeLimits limits;
    limits.maxPixelBytes = 0;
    limits.maxPixels = 100000000;
    const std::string bytes = GetParam().claiming(30000, 20000);
    const codecs::DecodeResult result = opened(bytes, limits);
    EXPECT_EQ(result.status, DecodeStatus::Failed);
    EXPECT_EQ(result.reason,
              "The picture is too large to load: 30000 x 20000 pixels, more than the limit of "
              "100000000");
    PixelBuffer whole;
    EXPECT_EQ(DecodePicture(bytesOf(bytes), limits, whole).reason, result.reason);
    EXPECT_EQ(whole.capacityBytes(), 0u);
}

TEST_P(Limits, APictureAtTheLimitOrWithoutAMemoryLimitPassesTheHeader) {
    const std::string bytes = GetParam().claiming(30000, 20000);
    DecodeLimits atTheLimit;
    atTheLimit.maxPixelBytes = 0;
    atTheLimit.maxPixels = 600000000;
    DecodeLimits none;
    none.maxPixelBytes = 0;
    for (const DecodeLimits& limits : {atTheLimit, none}) {
        const codecs::DecodeResult result = opened(bytes, limits);
        // The claim has no pixels behind it: what refuses it, if anything, is not the size.
        EXPECT_EQ(result.reason.find("too large"), std::string::npos) << result.reason;
    }
}

TEST_P(Limits, TheSideLimitGivesTheSize) {
    DecodeLimits limits;
    limits.maxSide = 800;
    const codecs::DecodeResult result = opened(GetParam().claiming(3000, 700), limits);
    EXPECT_EQ(result.status, DecodeStatus::Oversized);
    EXPECT_EQ(result.width, 3000);
    EXPECT_EQ(result.height, 700);
}

INSTANTIATE_TEST_SUITE_P(Formats, Limits,
                         ::testing::Values(Claim{"bmp", bitmapClaiming}, Claim{"gif", gifClaiming},
                                           Claim{"jpeg", jpegClaiming}, Claim{"png", pngClaiming}),
                         [](const auto& info) { return std::string(info.param.format); });

}  // namespace
}  // namespace imageproc::testing
