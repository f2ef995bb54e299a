// The row encoders: the whole writers' bytes for the same pixels, however the rows are handed
// over; pictures of any size; the sizes each format refuses; a full disk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "RowPictures.h"
#include "platform/picture/BmpEncoder.h"
#include "support/FileSizeLimit.h"

namespace imageproc::codecs {
namespace {

constexpr int kWhole = 1 << 30;  // a band of every row at once

struct Case {
    int width;
    int height;
    int band;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " in bands of " << c.band;
}

class RowEncoderBytes : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { fillNoiseAndGradients(picture_, GetParam().width, GetParam().height); }
    PixelBuffer picture_;
};

TEST_P(RowEncoderBytes, BmpIsTheWholeWritersFile) {
    RowWriteResult failure;
    const std::string file = writtenByRows(RowFormat::Bmp, picture_, GetParam().band, failure);
    ASSERT_TRUE(failure.ok()) << failure.reason;
    EXPECT_TRUE(file == bitmapFileBytes(picture_)) << "of " << file.size() << " bytes";
}

TEST_P(RowEncoderBytes, JpegIsTheWholeWritersFile) {
    for (const int quality : {1, 90, 100}) {
        RowWriteResult failure;
        const std::string file =
            writtenByRows(RowFormat::Jpeg, picture_, GetParam().band, failure, 1, quality);
        ASSERT_TRUE(failure.ok()) << failure.reason;
        const Encoded whole = encodeJpeg(viewOf(picture_), quality);
        ASSERT_TRUE(whole.ok()) << whole.reason;
        EXPECT_TRUE(file == whole.bytes) << "quality " << quality;
    }
}

TEST_P(RowEncoderBytes, PngGivesBackThePixelsInTheWholeWritersBytes) {
    RowWriteResult failure;
    const std::string file = writtenByRows(RowFormat::Png, picture_, GetParam().band, failure);
    ASSERT_TRUE(failure.ok()) << failure.reason;
    std::string why;
    EXPECT_TRUE(decodesTo(file, picture_, why)) << why;
    const Encoded whole = encodePng(viewOf(picture_));
    ASSERT_TRUE(whole.ok()) << whole.reason;
    EXPECT_TRUE(file == whole.bytes)
        << file.size() << " bytes, the whole writer's " << whole.bytes.size();
}

// Odd widths pad each BMP row by 3, 2 and 1 bytes.
INSTANTIATE_TEST_SUITE_P(Pictures, RowEncoderBytes,
                         ::testing::Values(Case{1, 1, 1}, Case{1, 1, kWhole}, Case{3, 5, 1},
                                           Case{5, 9, 7}, Case{7, 13, kWhole}, Case{33, 20, 7},
                                           Case{800, 800, 1}, Case{800, 800, 7},
                                           Case{800, 800, kWhole}));

// Pictures past the 800 pixels the desktop program opens, written by rows and read back.
class RowEncoderLarge : public ::testing::TestWithParam<Case> {};

TEST_P(RowEncoderLarge, BmpAndPngGiveBackThePixels) {
    PixelBuffer picture;
    fillNoiseAndGradients(picture, GetParam().width, GetParam().height);
    for (const RowFormat format : {RowFormat::Bmp, RowFormat::Png}) {
        RowWriteResult failure;
        const std::string file = writtenByRows(format, picture, GetParam().band, failure);
        ASSERT_TRUE(failure.ok()) << failure.reason;
        std::string why;
        EXPECT_TRUE(decodesTo(file, picture, why)) << why;
    }
}

TEST_P(RowEncoderLarge, JpegDecodesToItsSize) {
    PixelBuffer picture;
    fillNoiseAndGradients(picture, GetParam().width, GetParam().height);
    RowWriteResult failure;
    const std::string file = writtenByRows(RowFormat::Jpeg, picture, GetParam().band, failure);
    ASSERT_TRUE(failure.ok()) << failure.reason;
    PixelBuffer back;
    const DecodeResult result =
        decodeJpeg({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, {}, back);
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_EQ(back.width(), picture.width());
    EXPECT_EQ(back.height(), picture.height());
}

INSTANTIATE_TEST_SUITE_P(Pictures, RowEncoderLarge,
                         ::testing::Values(Case{3, 5000, 64}, Case{3000, 2, 1},
                                           Case{1201, 901, 100}));

struct SizeCase {
    const char* name;
    RowFormat format;
    std::int64_t width;
    std::int64_t height;
    bool refused;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.name;
}

class SizeRefusal : public ::testing::TestWithParam<SizeCase> {};

// A BMP row of 65,536 pixels takes 196,608 bytes: 21,845 of them and the header stay under
// 4 GiB, one more row does not.
TEST_P(SizeRefusal, RefusesWhatTheFormatCannotHold) {
    const SizeCase& c = GetParam();
    const std::string reason = sizeRefusal(c.format, c.width, c.height);
    EXPECT_EQ(!reason.empty(), c.refused) << reason;
    if (c.refused) {
        EXPECT_NE(reason.find(std::to_string(c.width) + " x " + std::to_string(c.height)),
                  std::string::npos)
            << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeRefusal,
    ::testing::Values(SizeCase{"BmpJustUnder4GiB", RowFormat::Bmp, 65536, 21845, false},
                      SizeCase{"Bmp4GiB", RowFormat::Bmp, 65536, 21846, true},
                      SizeCase{"BmpTallAndNarrow", RowFormat::Bmp, 1, 1 << 30, true},
                      SizeCase{"BmpLarge", RowFormat::Bmp, 20000, 15000, false},
                      SizeCase{"JpegLargest", RowFormat::Jpeg, 65500, 65500, false},
                      SizeCase{"JpegTooWide", RowFormat::Jpeg, 65501, 10, true},
                      SizeCase{"JpegTooHigh", RowFormat::Jpeg, 10, 65501, true},
                      SizeCase{"PngLargest", RowFormat::Png, 2147483647, 1, false},
                      SizeCase{"PngTooHigh", RowFormat::Png, 1, 2147483648, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SizeRefusal, NoPictureIsRefusedInEveryFormat) {
    for (const RowFormat format : {RowFormat::Bmp, RowFormat::Png, RowFormat::Jpeg}) {
        EXPECT_EQ(sizeRefusal(format, 0, 5), "there is no picture to write");
        EXPECT_EQ(sizeRefusal(format, 5, -1), "there is no picture to write");
    }
}

// The disk fills up in the middle: the writer says so with the system's error number.
TEST(RowEncoderFailure, FullDiskGivesTheSystemsErrorInEveryFormat) {
    PixelBuffer picture;
    fillNoiseAndGradients(picture, 300, 200);
    for (const int threads : {1, 3}) {
        for (const RowFormat format : {RowFormat::Bmp, RowFormat::Png, RowFormat::Jpeg}) {
            if (threads > 1 && format != RowFormat::Png) continue;
            RowWriteResult failure;
            {
                const testing::FileSizeLimit limit(4096);
                ASSERT_TRUE(limit.set());
                writtenByRows(format, picture, 16, failure, threads);
            }
            EXPECT_EQ(failure.error, EFBIG) << static_cast<int>(format) << " " << threads;
            EXPECT_EQ(failure.reason, std::strerror(EFBIG));
        }
    }
}

TEST(RowEncoderFailure, RefusesWhatItCannotWrite) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    RowWriteResult failure;
    EXPECT_EQ(makeRowEncoder(RowFormat::Bmp, ends[1], 4, 4, 90, failure), nullptr)
        << "a BMP's rows go to their places";
    EXPECT_FALSE(failure.ok());
    ::close(ends[0]);
    ::close(ends[1]);

    EXPECT_EQ(makeRowEncoder(RowFormat::Jpeg, STDOUT_FILENO, 4, 4, 0, failure), nullptr);
    EXPECT_EQ(failure.reason, "the JPEG quality must be from 1 to 100");
    EXPECT_EQ(makeRowEncoder(RowFormat::Jpeg, STDOUT_FILENO, 65501, 4, 90, failure), nullptr);
    EXPECT_EQ(failure.reason, sizeRefusal(RowFormat::Jpeg, 65501, 4));
}

// More rows than the picture has, or fewer, are refused rather than written.
TEST(RowEncoderFailure, RowsMustBeThePicturesRows) {
    PixelBuffer picture;
    fillNoiseAndGradients(picture, 8, 6);
    for (const RowFormat format : {RowFormat::Bmp, RowFormat::Png, RowFormat::Jpeg}) {
        for (const int band : {kWhole, 5}) {
            RowWriteResult failure;
            FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            const auto encoder = makeRowEncoder(format, fileno(file), 8, 6, 90, failure);
            ASSERT_NE(encoder, nullptr) << failure.reason;
            if (band == kWhole) {
                EXPECT_FALSE(encoder->writeRows(picture.bits(), 8, 7).ok());
            } else {
                EXPECT_TRUE(encoder->writeRows(picture.bits(), 8, band).ok());
                EXPECT_FALSE(encoder->finish().ok());
            }
            std::fclose(file);
        }
    }
}

}  // namespace
}  // namespace imageproc::codecs
