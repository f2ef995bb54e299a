// Writes the pictures the tests make into a folder, as files, so that whole-program runs over
// them can be recorded and compared from one build to the next (scripts/record-outputs.sh).
// With --seeds, small ones of the kinds the fuzzer's seeds need (fuzz/make-seeds.sh).

#include <QImage>
#include <QRgb>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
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

// A few hundred bytes each: every BMP variant, the headers and alpha masks besides them, the
// EXIF orientations and a GIF with a transparent index.
void writeSeeds(const std::function<void(const std::string&, const std::string&)>& put) {
    for (const NamedBmp& variant : bmpVariants(13, 7))
        put("bmp-" + variant.stem + ".bmp", variant.bytes);
    const auto alpha = [](std::uint32_t infoBytes, std::uint32_t compression) {
        std::vector<std::uint32_t> values;
        for (std::uint32_t i = 0; i < 32; ++i)
            values.push_back((i * 8) << 24 | (i * 0x050709u & 0xFFFFFFu));
        BmpFile f = directBmp(8, 4, 32, values);
        f.infoBytes = infoBytes;
        f.compression = compression;
        f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        return bytesOf(f);
    };
    put("bmp-v5-bitfields-alpha.bmp", alpha(124, kBmpBitfields));
    put("bmp-v4-plain-alpha.bmp", alpha(108, 0));
    put("bmp-masks-in-header-56.bmp", alpha(56, kBmpBitfields));
    BmpFile os2 = indexedBmp(9, 3, 8, 16);
    os2.infoBytes = 16;
    put("bmp-os2v2-16.bmp", bytesOf(os2));
    const std::string jpeg = encoded(gradientPicture(13, 9), "jpg");
    for (int orientation = 2; orientation <= 8; ++orientation)
        put("jpeg-exif-" + std::to_string(orientation) + ".jpg",
            withExifOrientation(jpeg, orientation));
    // Taller than a strip of decoded rows, turned.
    put("jpeg-exif-6-tall.jpg", withExifOrientation(encoded(gradientPicture(9, 40), "jpg"), 6));
    const std::vector<QRgb> palette{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const std::string gif = gifBytes(7, 5, palette, gradientIndices(7, 5, 3), 1);
    put("gif-transparent.gif", gif);
    // Cut off, wider than the batch takes, or announcing more than the memory limit.
    const QImage small = gradientPicture(11, 7);
    put("cut-jpeg.jpg", cut(encoded(small, "jpg"), 0.7));
    put("cut-png.png", cut(encoded(small, "png"), 0.7));
    put("cut-gif.gif", cut(gif, 0.9));
    const QImage wide = gradientPicture(801, 2);
    put("wide-801.jpg", encoded(wide, "jpg"));
    put("wide-801.png", encoded(wide, "png"));
    put("claims-gif-8192.gif", gifClaiming(8192, 8192));
    put("claims-jpeg-8192.jpg", jpegClaiming(8192, 8192));
    // The first bytes of files of other kinds, which the loader names.
    const std::pair<const char*, std::string> others[] = {
        {"tiff", std::string("II*\0\x08\0\0\0", 8)},
        {"webp", "RIFF\x10\0\0\0WEBPVP8 "},
        {"gif87b", "GIF87b and more"},
        {"avif", std::string("\0\0\0\x1C"
                             "ftypavif",
                             12)},
        {"heic", std::string("\0\0\0\x18"
                             "ftypheic",
                             12)},
        {"mp4", std::string("\0\0\0\x18"
                            "ftypisom",
                            12)},
        {"jp2", std::string("\0\0\0\x0CjP  \r\n", 10)},
        {"ico", std::string("\0\0\1\0\1\0", 6)},
        {"psd", "8BPS\0\1"},
        {"qoi", "qoif\0\0\0\x01"},
        {"pdf", "%PDF-1.4\n"},
        {"zip", std::string("PK\3\4\x14\0", 6)},
        {"gzip", std::string("\x1F\x8B\x08\0", 4)},
        {"elf", std::string("\x7F"
                            "ELF\2\1\1",
                            7)},
        {"svg", "<?xml version=\"1.0\"?><svg/>"},
        {"text", "just some text\n"},
        {"binary", std::string("\x01\x02\x03\0\xFE", 5)},
    };
    for (const auto& [kind, bytes] : others)
        put(std::string("other-") + kind, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const bool seeds = argc == 3 && std::string(argv[1]) == "--seeds";
    if (argc != 2 && !seeds) {
        std::fputs("usage: make-corpus [--seeds] FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[argc - 1];
    const auto put = [&](const std::string& name, const std::string& bytes) {
        writeFile(folder + "/" + name, bytes);
    };
    if (seeds) {
        writeSeeds(put);
        return 0;
    }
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
