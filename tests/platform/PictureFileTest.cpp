#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using testing::bitmapClaiming;
using testing::cut;
using testing::encoded;
using testing::gifBytes;
using testing::gifClaiming;
using testing::gradientPicture;
using testing::jpegClaiming;
using testing::writeFile;

class PictureFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        writeFile(path(name), bytes);
        return path(name);
    }

private:
    QTemporaryDir dir_;
};

// A small GIF of 20 x 10 with three colours.
std::string smallGif() {
    std::vector<std::uint8_t> indices(200);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i % 3);
    return gifBytes(20, 10, {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}, indices);
}

struct BadFile {
    const char* name;
    std::function<std::string()> bytes;
    const char* description;  // what the message must contain
};
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.name;
}

class LoadFailure : public PictureFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(LoadFailure, GivesADescriptionAndNoPicture) {
    const testing::LoadedPicture loaded = testing::loadedPicture(write("file", GetParam().bytes()));
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_NE(loaded.error.find(GetParam().description), std::string::npos) << loaded.error;
}

const QImage kPicture = gradientPicture(64, 48);

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    ::testing::Values(
        BadFile{"text", [] { return std::string("just some text, not a picture\n"); },
                "not a picture"},
        BadFile{"zero_bytes", [] { return std::string(); }, "empty"},
        BadFile{"jpeg_cut_in_its_pixels", [] { return cut(encoded(kPicture, "jpg"), 0.7); },
                "JPEG data ends early"},
        BadFile{"jpeg_cut_before_its_end_marker",
                [] {
                    const std::string jpeg = encoded(kPicture, "jpg");
                    return jpeg.substr(0, jpeg.size() - 2);
                },
                "JPEG data ends early"},
        BadFile{"jpeg_cut_in_its_tables", [] { return cut(encoded(kPicture, "jpg"), 0.1); },
                "JPEG data ends early"},
        BadFile{"bmp_cut_in_its_rows", [] { return cut(encoded(kPicture, "bmp"), 0.6); },
                "BMP data ends early"},
        BadFile{"bmp_one_byte_short",
                [] {
                    const std::string bmp = encoded(kPicture, "bmp");
                    return bmp.substr(0, bmp.size() - 1);
                },
                "BMP data ends early"},
        BadFile{"gif_cut_in_its_pixels", [] { return cut(smallGif(), 0.95); },
                "GIF data ends early"},
        BadFile{"gif_cut_in_its_colour_table", [] { return cut(smallGif(), 0.3); },
                "GIF data ends early"},
        BadFile{"bmp_with_a_corrupt_header",
                [] {
                    std::string bmp = encoded(kPicture, "bmp");
                    bmp[14] = 66;  // no header is 66 bytes long
                    return bmp;
                },
                "BMP header has an unknown size of 66 bytes"},
        BadFile{"gif_with_a_corrupt_code_size",
                [] {
                    std::string gif = smallGif();
                    gif[13 + 3 * 256 + 10] = 20;  // LZW codes are at most 12 bits
                    return gif;
                },
                "LZW minimum code size outside 2 to 8"},
        BadFile{"jpeg_with_a_corrupt_table",
                [] {
                    std::string jpeg = encoded(kPicture, "jpg");
                    const std::size_t table = jpeg.find("\xFF\xC4");
                    for (std::size_t i = table + 4; i < table + 24; ++i)
                        jpeg[i] = static_cast<char>(0xFF ^ jpeg[i]);
                    return jpeg;
                },
                "The picture file is damaged: its JPEG data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFileTest, MissingFileSaysSo) {
    EXPECT_EQ(testing::loadedPicture(path("nowhere.bmp")).error, "No such file or directory");
}

TEST_F(PictureFileTest, FolderIsNoPicture) {
    const testing::LoadedPicture loaded = testing::loadedPicture(path(""));
    EXPECT_TRUE(loaded.image.isNull());
    EXPECT_EQ(loaded.error, "The file is a folder, not a picture");
}

TEST_F(PictureFileTest, FileWithoutReadPermissionSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string file = write("locked.bmp", encoded(kPicture, "bmp"));
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    EXPECT_EQ(testing::loadedPicture(file).error, "Permission denied");
}

struct HugeCase {
    const char* name;
    std::string (*bytes)(int, int);
};
void PrintTo(const HugeCase& c, std::ostream* os) {
    *os << c.name;
}

class HugeHeader : public PictureFileTest, public ::testing::WithParamInterface<HugeCase> {};

// A picture's pixels go into a PixelBuffer, which counts every fresh allocation: memory taken and
// never touched would not show in the process's size, so the count is what tells.
TEST_P(HugeHeader, IsRefusedBeforeItsPixelsAreAllocated) {
    const std::string file = write("huge", GetParam().bytes(60000, 60000));
    PixelBuffer pixels;
    ReadBuffer bytes;
    const std::uint64_t allocationsBefore = PixelBuffer::allocationCount();
    const codecs::DecodeResult loaded = LoadPicture(file, LoadOptions{}, pixels, bytes);
    EXPECT_EQ(PixelBuffer::allocationCount(), allocationsBefore);
    EXPECT_EQ(pixels.capacityBytes(), 0u);
    EXPECT_FALSE(loaded.decoded());
    EXPECT_EQ(loaded.reason,
              "The picture is too large to load: 60000 x 60000 pixels need more than 256 MB");
}

INSTANTIATE_TEST_SUITE_P(Formats, HugeHeader,
                         ::testing::Values(HugeCase{"bmp", bitmapClaiming},
                                           HugeCase{"gif", gifClaiming},
                                           HugeCase{"jpeg", jpegClaiming}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFileTest, CompleteFilesLoadWhateverFollowsTheirData) {
    const std::string jpeg = encoded(kPicture, "jpg");
    std::string gifWithoutTrailer = smallGif();
    gifWithoutTrailer.pop_back();
    for (const std::string& bytes :
         {encoded(kPicture, "bmp"), encoded(kPicture, "png"), jpeg, jpeg + std::string(100, '\0'),
          smallGif(), gifWithoutTrailer}) {
        const testing::LoadedPicture loaded = testing::loadedPicture(write("whole", bytes));
        EXPECT_FALSE(loaded.image.isNull()) << loaded.error;
    }
}

TEST_F(PictureFileTest, BitmapKeepsEveryPixel) {
    const testing::LoadedPicture loaded =
        testing::loadedPicture(write("p.bmp", encoded(kPicture, "bmp")));
    EXPECT_EQ(loaded.image.convertToFormat(QImage::Format_RGB32), kPicture);
}

struct Orientation {
    int tag;
    bool onItsSide;
    QPoint redCorner;  // where the top-left corner of the stored picture ends up, in 30 x 20
};
void PrintTo(const Orientation& c, std::ostream* os) {
    *os << "orientation " << c.tag;
}

class ExifOrientation : public PictureFileTest,
                        public ::testing::WithParamInterface<Orientation> {};

// The stored picture is 30 x 20, blue, with a red block in its top-left corner.
TEST_P(ExifOrientation, IsAppliedSoThePictureIsUpright) {
    QImage stored(30, 20, QImage::Format_RGB32);
    stored.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    const std::string jpeg = testing::withExifOrientation(encoded(stored, "jpg"), GetParam().tag);

    const QImage upright = testing::loadedPicture(write("photo.jpg", jpeg)).image;
    ASSERT_FALSE(upright.isNull());
    EXPECT_EQ(upright.size(), GetParam().onItsSide ? QSize(20, 30) : QSize(30, 20));
    const QPoint corner = GetParam().redCorner;
    const QPoint inside(corner.x() == 0 ? 2 : corner.x() - 2, corner.y() == 0 ? 2 : corner.y() - 2);
    EXPECT_GT(qRed(upright.pixel(inside)), 200);
    EXPECT_LT(qBlue(upright.pixel(inside)), 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExifOrientation,
                         ::testing::Values(Orientation{1, false, {0, 0}},
                                           Orientation{3, false, {29, 19}},
                                           Orientation{6, true, {19, 0}},
                                           Orientation{8, true, {0, 29}}));

TEST_F(PictureFileTest, TransparentGifAreasShowTheBackground) {
    // Index 0 is transparent; index 1 opaque red.
    const std::vector<std::uint8_t> indices{0, 1, 1, 0};
    const testing::LoadedPicture loaded = testing::loadedPicture(
        write("t.gif", gifBytes(2, 2, {qRgb(0, 0, 0), qRgb(255, 0, 0)}, indices, 0)));
    ASSERT_FALSE(loaded.image.isNull()) << loaded.error;

    PersistentImage picture(4, 4);
    testing::give(picture, loaded.image);
    const gdi::Dc dc = picture.dc();
    EXPECT_EQ(gdi::GetPixel(dc, 0, 0), PersistentImage::kBackground);
    EXPECT_EQ(gdi::GetPixel(dc, 1, 0), 0x0000FF);
    EXPECT_EQ(gdi::GetPixel(dc, 0, 1), 0x0000FF);
    EXPECT_EQ(gdi::GetPixel(dc, 1, 1), PersistentImage::kBackground);
}

}  // namespace
}  // namespace imageproc

QT_BEGIN_NAMESPACE
void PrintTo(const QSize& size, std::ostream* os) {
    *os << size.width() << " x " << size.height();
}
QT_END_NAMESPACE

namespace imageproc {
namespace {

class BitmapWriter : public ::testing::TestWithParam<QSize> {};

// Rows are padded to four bytes: widths 1 to 5 cover every padding.
TEST_P(BitmapWriter, WritesA24BitBitmapThatReadsBackExactly) {
    const QImage picture = gradientPicture(GetParam().width(), GetParam().height());
    const std::string bytes = bitmapFileBytes(testing::pixelsOf(picture));
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width()) * 3 + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), 54 + rowBytes * static_cast<std::size_t>(picture.height()));
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);  // bits per pixel

    QImage back;
    ASSERT_TRUE(back.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                  static_cast<int>(bytes.size()), "BMP"));
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), picture);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BitmapWriter,
                         ::testing::Values(QSize(1, 1), QSize(2, 3), QSize(3, 2), QSize(4, 1),
                                           QSize(5, 4), QSize(16, 2), QSize(17, 3),
                                           QSize(333, 294)));

TEST_F(PictureFileTest, SavedBitmapLoadsBackAsTheSamePicture) {
    const QImage picture = gradientPicture(7, 5);
    ASSERT_TRUE(SavePicture(testing::pixelsOf(picture), path("saved.bmp")).written());
    EXPECT_EQ(testing::loadedPicture(path("saved.bmp")).image.convertToFormat(QImage::Format_RGB32),
              picture);
}

TEST_F(PictureFileTest, NullPictureIsNotSaved) {
    const WriteResult result = SavePicture(PixelBuffer(), path("none.bmp"));
    EXPECT_EQ(result.state, WriteResult::State::NotWritten);
    EXPECT_EQ(result.reason, "There is no picture to save");
    EXPECT_FALSE(std::filesystem::exists(path("none.bmp")));
}

}  // namespace
}  // namespace imageproc
