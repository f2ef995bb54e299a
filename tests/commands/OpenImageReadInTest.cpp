// Open Image's read-in: the dialog, the rows, the progress and pumps, the store after smaller and
// nested pictures, the picture taken without a copy.
#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "OpenImageTest.h"
#include "commands/Commands.h"
#include "platform/gdi.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using testing::gradientPicture;
using Kind = FileDialogBackend::Kind;

TEST_F(OpenImage, ReadsIn800x800PixelByPixel) {
    const QImage picture = gradientPicture(800, 800);
    open(bitmap("big picture.bmp", picture));

    EXPECT_EQ(img().ImageWidth, 800);
    EXPECT_EQ(img().ImageHeight, 800);
    EXPECT_TRUE(storeHolds(img(), picture, {0, 0, 800, 800}));
    // Column 800 and row 800 are never written.
    EXPECT_TRUE(storeIs(img(), kZero, {800, 0, 1, 801}));
    EXPECT_TRUE(storeIs(img(), kZero, {0, 800, 801, 1}));
    EXPECT_EQ(host.caption, "big picture.bmp    (800, 800)");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(frameEvents(),
              (std::vector<std::string>{"dialog:open", "repaint", "fit", "show:Reading pixels",
                                        "hide", "caption:big picture.bmp    (800, 800)"}));
}

TEST_F(OpenImage, PreparesTheDialogAndKeepsTheChoice) {
    const std::string file = bitmap("p.bmp", gradientPicture(3, 3));
    host.commonDialog().FileName = "left over";
    open(file);
    ASSERT_EQ(host.dialogsShown.size(), 1u);
    EXPECT_EQ(host.dialogsShown[0].kind, Kind::Open);
    EXPECT_EQ(host.dialogsShown[0].initDir, "/program/folder");
    EXPECT_EQ(host.dialogsShown[0].fileName, "");
    EXPECT_EQ(host.dialogsShown[0].filter, "Images|*.GIF;*.BMP;*.JPG|All Files|*.*");
    EXPECT_EQ(host.commonDialog().FileName, file);
}

// After every row: its progress value, then one pump; never once per pixel.
TEST_F(OpenImage, SetsTheBarAndPumpsOncePerRow) {
    open(bitmap("p.bmp", gradientPicture(7, 5)));
    EXPECT_EQ(host.progressValues, (std::vector<float>{0, 25, 50, 75, 100}));
    EXPECT_EQ(host.pumps, 5);
    const auto first = std::find(host.events.begin(), host.events.end(), "show:Reading pixels");
    ASSERT_NE(first, host.events.end());
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(first[1 + 2 * row].rfind("progress:", 0), 0u);
        EXPECT_EQ(first[2 + 2 * row], "pump");
    }
    EXPECT_EQ(first[11], "hide");
}

struct ThinCase {
    const char* name;
    int width, height;
    std::vector<float> progress;
};
void PrintTo(const ThinCase& c, std::ostream* os) {
    *os << c.name;
}

class ThinPicture : public OpenImage, public ::testing::WithParamInterface<ThinCase> {};

TEST_P(ThinPicture, IsReadInRowByRow) {
    const ThinCase c = GetParam();
    const QImage picture = gradientPicture(c.width, c.height);
    open(bitmap("thin.bmp", picture));
    EXPECT_EQ(img().ImageWidth, c.width);
    EXPECT_EQ(img().ImageHeight, c.height);
    EXPECT_TRUE(storeHolds(img(), picture, {0, 0, c.width, c.height}));
    EXPECT_TRUE(storeIs(img(), kZero, {c.width, 0, 1, c.height}));
    EXPECT_EQ(host.progressValues, c.progress);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThinPicture,
    ::testing::Values(ThinCase{"one_pixel_wide", 1, 4, {0.0f, 100.0f / 3, 200.0f / 3, 100}},
                      ThinCase{"two_pixels_high", 6, 2, {0, 100}},
                      // A one-row picture has no divisor: its one row counts as done.
                      ThinCase{"one_row", 6, 1, {100}}, ThinCase{"one_pixel", 1, 1, {100}}),
    [](const auto& info) { return std::string(info.param.name); });

// Picture1 takes the decoded pixels by exchange with the session's spare buffer: once both are
// large enough, opening pictures takes no fresh pixel memory, and each shows its own pixels.
TEST_F(OpenImage, TakesThePictureWithoutCopyingOrAllocating) {
    const QImage a = gradientPicture(60, 50);
    const QImage b = gradientPicture(40, 55);
    const std::string aFile = bitmap("a.bmp", a);
    const std::string bFile = bitmap("b.bmp", b);
    open(aFile);
    open(bFile);
    const std::uint64_t before = PixelBuffer::allocationCount();
    for (const auto& [file, expected] :
         {std::pair{aFile, a}, std::pair{bFile, b}, std::pair{aFile, a}}) {
        open(file);
        EXPECT_EQ(testing::imageOf(host.picture().pixels()), expected) << file;
    }
    EXPECT_EQ(PixelBuffer::allocationCount(), before);
}

// The store is never cleared: what the larger picture left outside the smaller one stays.
TEST_F(OpenImage, SmallerPictureAfterALargerOneKeepsTheLargerOnesRecords) {
    const QImage large = gradientPicture(80, 60);
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(qRgb(10, 20, 30));
    open(bitmap("large.bmp", large));
    open(bitmap("small.bmp", small));

    EXPECT_EQ(img().ImageWidth, 64);
    EXPECT_EQ(img().ImageHeight, 48);
    EXPECT_TRUE(storeHolds(img(), small, {0, 0, 64, 48}));
    EXPECT_TRUE(storeHolds(img(), large, {64, 0, 16, 60}));
    EXPECT_TRUE(storeHolds(img(), large, {0, 48, 80, 12}));
    EXPECT_TRUE(storeIs(img(), kZero, {80, 0, 721, 801}));
    EXPECT_TRUE(storeIs(img(), kZero, {0, 60, 801, 741}));
    EXPECT_EQ(host.caption, "small.bmp    (64, 48)");
}

// A smaller picture opened inside the pump applies to the rest of the interrupted read-in: its
// rows past the new picture read as "no pixel", and nothing is read or written out of bounds.
TEST_F(OpenImage, PictureOpenedDuringTheReadInAppliesToItsRest) {
    const QImage first = gradientPicture(50, 40);
    const QImage nested = gradientPicture(20, 10);
    const std::string firstFile = bitmap("first.bmp", first);
    const std::string nestedFile = bitmap("nested.bmp", nested);
    host.onPump = [&](int pump) {
        if (pump == 5) open(nestedFile);
    };
    open(firstFile);

    EXPECT_EQ(img().ImageWidth, 20);
    EXPECT_EQ(img().ImageHeight, 10);
    // Rows 0 to 4 of the first picture, then the nested read-in's rows 0 to 9 over them.
    EXPECT_TRUE(storeHolds(img(), nested, {0, 0, 20, 10}));
    EXPECT_TRUE(storeHolds(img(), first, {20, 0, 30, 5}));
    // Rows 10 to 39 went on over the nested picture's 20 columns.
    EXPECT_TRUE(storeIs(img(), Rgb16{{-1, -1, 255}}, {0, 10, 20, 30}));
    EXPECT_TRUE(storeIs(img(), kZero, {20, 5, 781, 796}));
    for (float value : host.progressValues) {
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 100.0f);
    }
    EXPECT_EQ(host.caption, "nested.bmp    (20, 10)");
}

}  // namespace
}  // namespace imageproc
