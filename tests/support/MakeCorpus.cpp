// Writes the pictures the tests make into a folder, as files, so that whole-program runs over
// them can be recorded and compared from one build to the next (scripts/record-outputs.sh).

#include <QImage>
#include <QRgb>
#include <cstdio>
#include <string>
#include <vector>

#include "support/BmpFiles.h"
#include "support/PictureFiles.h"

using namespace imageproc::testing;

namespace {

std::vector<std::uint8_t> gradientIndices(int width, int height, int colours) {
    std::vector<std::uint8_t> indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<std::uint8_t>((x + 3 * y) % colours));
    return indices;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: make-corpus FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const auto put = [&](const std::string& name, const std::string& bytes) {
        writeFile(folder + "/" + name, bytes);
    };
    const struct {
        int width, height;
    } sizes[] = {{1, 1},     {2, 2},     {3, 400},  {7, 5},    {57, 43},
                 {300, 200}, {800, 800}, {801, 10}, {10, 801}, {900, 5}};
    for (const auto& size : sizes) {
        const QImage picture = gradientPicture(size.width, size.height);
        const std::string stem =
            "pattern-" + std::to_string(size.width) + "x" + std::to_string(size.height);
        put(stem + ".bmp", encoded(picture, "bmp"));
        put(stem + ".jpg", encoded(picture, "jpg"));
        put(stem + ".png", encoded(picture, "png"));
    }
    const QImage photo = gradientPicture(120, 90);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        put("exif-" + std::to_string(orientation) + ".jpg",
            withExifOrientation(encoded(photo, "jpg"), orientation));
    }
    const std::vector<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                    qRgb(250, 250, 0), qRgb(10, 20, 30)};
    put("gif-20x10.gif", gifBytes(20, 10, palette, gradientIndices(20, 10, 3)));
    put("gif-transparent.gif", gifBytes(31, 17, palette, gradientIndices(31, 17, 5), 2));
    put("gif-past-palette.gif", gifBytes(9, 9, palette, gradientIndices(9, 9, 200)));
    put("cut-bmp.bmp", cut(encoded(photo, "bmp"), 0.6));
    put("cut-jpeg-pixels.jpg", cut(encoded(photo, "jpg"), 0.7));
    put("cut-jpeg-tables.jpg", cut(encoded(photo, "jpg"), 0.1));
    put("cut-gif.gif", cut(gifBytes(20, 10, palette, gradientIndices(20, 10, 3)), 0.6));
    put("claims-bmp-60000.bmp", bitmapClaiming(60000, 60000));
    put("claims-gif-8192.gif", gifClaiming(8192, 8192));
    put("claims-jpeg-8192.jpg", jpegClaiming(8192, 8192));
    put("jpeg-trailing-zeros.jpg", encoded(photo, "jpg") + std::string(100, '\0'));
    put("png-named-jpg.jpg", encoded(photo, "png"));
    put("not-a-picture.txt", "just some text\n");
    put("empty.bmp", "");
    for (const NamedBmp& variant : bmpVariants())
        put("variant-" + variant.stem + ".bmp", variant.bytes);
    return 0;
}
