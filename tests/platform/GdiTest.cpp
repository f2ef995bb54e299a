#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <memory>
#include <ostream>

#include "platform/PersistentImage.h"
#include "platform/gdi.h"

namespace imageproc::gdi {
namespace {

QImage numbered(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, 100 + x + y));
    return image;
}

// A context over a QImage's pixels, which have the buffer's layout.
Dc dcOf(QImage& image) {
    return {Surface{image.bits(), image.width(), image.height(), image.bytesPerLine()}, true};
}

TEST(Gdi, GetPixelGivesRedInTheLowByte) {
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0x12, 0x34, 0x56));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    const Dc dc = dcOf(image);
    EXPECT_EQ(GetPixel(dc, 0, 0), 0x563412);
    EXPECT_EQ(GetPixel(dc, 1, 0), 0xFFFFFF);
}

TEST(Gdi, OutsideTheSurfaceReadsMinusOneAndWritesNothing) {
    QImage image = numbered(4, 3);
    const QImage before = image;
    const Dc dc = dcOf(image);
    for (const QPoint p : {QPoint(-1, 0), QPoint(0, -1), QPoint(4, 0), QPoint(0, 3),
                           QPoint(100000, 100000), QPoint(-100000, 2)}) {
        EXPECT_EQ(GetPixel(dc, p.x(), p.y()), kNoPixel) << p.x() << ", " << p.y();
        SetPixelV(dc, p.x(), p.y(), 0x123456);
    }
    EXPECT_EQ(image, before);
}

TEST(Gdi, SetPixelVWritesWhatGetPixelReads) {
    QImage image = numbered(3, 3);
    const Dc dc = dcOf(image);
    SetPixelV(dc, 2, 1, 0x0A0B0C);
    EXPECT_EQ(GetPixel(dc, 2, 1), 0x0A0B0C);
    EXPECT_EQ(image.pixel(2, 1), qRgb(0x0C, 0x0B, 0x0A));
}

TEST(Gdi, CompatibleBitmapStartsBlack) {
    QImage picture = numbered(2, 2);
    const Dc pictureDc = dcOf(picture);
    Bitmap bitmap = CreateCompatibleBitmap(pictureDc, 5, 4);
    Dc memory = CreateCompatibleDC(pictureDc);
    SelectObject(memory, bitmap);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(GetPixel(memory, x, y), 0);
    EXPECT_EQ(GetPixel(memory, 5, 0), kNoPixel);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

// The work surfaces of a picture reuse one block of memory from run to run, and each one still
// starts black, whatever the one before was painted with; one made while another is alive has
// memory of its own.
TEST(Gdi, CompatibleBitmapsOfAPictureReuseTheirMemoryAndStartBlack) {
    PersistentImage picture(6, 5);
    const Dc pictureDc = picture.dc();
    const auto makePainted = [&](int width, int height) {
        Bitmap bitmap = CreateCompatibleBitmap(pictureDc, width, height);
        Dc memory = CreateCompatibleDC(pictureDc);
        SelectObject(memory, bitmap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(GetPixel(memory, x, y), 0) << x << ", " << y;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixelV(memory, x, y, 0x00FFFFFF);
        DeleteDC(memory);
        return bitmap;
    };
    Bitmap first = makePainted(6, 5);
    DeleteObject(first);
    const std::uint64_t before = PixelBuffer::allocationCount();
    for (int run = 0; run < 3; ++run) {
        Bitmap again = makePainted(run == 1 ? 3 : 6, 5);
        DeleteObject(again);
    }
    EXPECT_EQ(PixelBuffer::allocationCount(), before);

    Bitmap outer = makePainted(6, 5);
    Bitmap nested = makePainted(6, 5);
    EXPECT_NE(outer.pixels.get(), nested.pixels.get());
    EXPECT_EQ(PixelBuffer::allocationCount(), before + 1);
    DeleteObject(nested);
    DeleteObject(outer);
}

// A picture box cleared after it showed a picture shows its background again at the new size,
// however it is looked at (its pixels, its device context), and a picture it takes meanwhile
// shows instead. The background is painted only when looked at, so each way is checked on a box
// of its own.
TEST(Gdi, AClearedPictureBoxShowsItsBackground) {
    const auto filled = [](int width, int height, std::uint32_t pixel) {
        PixelBuffer pixels;
        EXPECT_TRUE(pixels.resize(width, height));
        pixels.fill(pixel);
        return pixels;
    };
    const auto cleared = [&] {
        auto box = std::make_unique<PersistentImage>(6, 5);
        PixelBuffer shown = filled(9, 7, 0xFF123456u);
        box->take(shown);
        box->clear(4, 3);
        return box;
    };
    const std::uint32_t background = 0xFFF0F0F0u;  // the picture box's grey
    {
        const auto box = cleared();
        const PixelBuffer& pixels = box->pixels();
        ASSERT_EQ(pixels.width(), 4);
        ASSERT_EQ(pixels.height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixels.row(y)[x], background) << x << ", " << y;
    }
    {
        const auto box = cleared();
        const Dc dc = box->dc();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(GetPixel(dc, x, y), COLORREF{0xF0F0F0}) << x << ", " << y;
    }
    {
        const auto box = cleared();
        PixelBuffer picture = filled(2, 2, 0xFF0A0B0Cu);
        box->take(picture);
        EXPECT_EQ(GetPixel(box->dc(), 1, 1), 0x0C0B0A);
        EXPECT_EQ(box->pixels().width(), 2);
    }
}

// A bitmap that could not be made, a context without one, and released handles read -1, write
// and copy nothing, and may be released again.
TEST(Gdi, NullHandlesAreSafe) {
    QImage picture = numbered(4, 4);
    const QImage before = picture;
    const Dc pictureDc = dcOf(picture);
    for (const QSize size : {QSize(0, 5), QSize(5, 0), QSize(-1, -1), QSize(100000, 100000)}) {
        Bitmap bitmap = CreateCompatibleBitmap(pictureDc, size.width(), size.height());
        EXPECT_FALSE(bitmap.pixels) << size.width() << " x " << size.height();
        Dc memory = CreateCompatibleDC(pictureDc);
        SelectObject(memory, bitmap);
        EXPECT_EQ(GetPixel(memory, 0, 0), kNoPixel);
        SetPixelV(memory, 0, 0, 0xFFFFFF);
        BitBlt(pictureDc, 0, 0, 4, 4, memory, 0, 0, SRCCOPY);
        BitBlt(memory, 0, 0, 4, 4, pictureDc, 0, 0, SRCCOPY);
        DeleteDC(memory);
        DeleteDC(memory);
        DeleteObject(bitmap);
        DeleteObject(bitmap);
    }
    Dc none;
    Bitmap bitmap = CreateCompatibleBitmap(pictureDc, 2, 2);
    SelectObject(none, bitmap);  // a context never made takes no bitmap
    EXPECT_EQ(GetPixel(none, 0, 0), kNoPixel);
    EXPECT_EQ(picture, before);
}

struct BlitCase {
    const char* name;
    int x, y, width, height, sx, sy;
};
void PrintTo(const BlitCase& c, std::ostream* os) {
    *os << c.name;
}

class BitBltClipping : public ::testing::TestWithParam<BlitCase> {};

// Against the rule pixel by pixel: a destination pixel inside the rectangle takes the source
// pixel at the same offset when that one exists; every other pixel keeps its colour.
TEST_P(BitBltClipping, CopiesExactlyThePixelsThatExistOnBothSides) {
    const BlitCase c = GetParam();
    QImage source = numbered(6, 5);
    QImage target(7, 4, QImage::Format_RGB32);
    target.fill(qRgb(9, 9, 9));
    const QImage before = target;
    BitBlt(dcOf(target), c.x, c.y, c.width, c.height, dcOf(source), c.sx, c.sy, SRCCOPY);
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const std::int64_t dx = std::int64_t{x} - c.x, dy = std::int64_t{y} - c.y;
            const std::int64_t fromX = c.sx + dx, fromY = c.sy + dy;
            const bool copied = dx >= 0 && dy >= 0 && dx < c.width && dy < c.height && fromX >= 0 &&
                                fromY >= 0 && fromX < source.width() && fromY < source.height();
            const QRgb expected =
                copied ? source.pixel(static_cast<int>(fromX), static_cast<int>(fromY))
                       : before.pixel(x, y);
            ASSERT_EQ(target.pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BitBltClipping,
    ::testing::Values(BlitCase{"inside", 1, 1, 3, 2, 1, 1},
                      BlitCase{"whole_source", 0, 0, 6, 5, 0, 0},
                      BlitCase{"past_the_target", 5, 2, 10, 10, 0, 0},
                      BlitCase{"past_the_source", 0, 0, 10, 10, 4, 3},
                      BlitCase{"negative_target_origin", -2, -1, 5, 4, 0, 0},
                      BlitCase{"negative_source_origin", 1, 1, 5, 4, -3, -2},
                      BlitCase{"nothing_overlaps", 10, 10, 3, 3, 0, 0},
                      BlitCase{"empty_rectangle", 0, 0, 0, 3, 0, 0},
                      BlitCase{"negative_size", 0, 0, -3, 3, 0, 0},
                      BlitCase{"huge_size", 0, 0, 2147483647, 2147483647, 0, 0},
                      BlitCase{"far_origins", -2147483647, 0, 2147483647, 3, 2147483647, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gdi, OverlappingCopyWithinOneSurfaceMovesThePixels) {
    QImage image = numbered(6, 3);
    const QImage before = image;
    const Dc dc = dcOf(image);
    BitBlt(dc, 1, 0, 5, 3, dc, 0, 0, SRCCOPY);
    for (int y = 0; y < 3; ++y)
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(image.pixel(x, y), before.pixel(x - 1, y));
}

}  // namespace
}  // namespace imageproc::gdi
