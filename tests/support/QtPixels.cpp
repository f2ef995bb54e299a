#include "support/QtPixels.h"

#include <QPainter>
#include <stdexcept>

#include "platform/PersistentImage.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PictureLoader.h"
#include "support/PictureFiles.h"

namespace imageproc::testing {

PixelBuffer pixelsOf(const QImage& picture) {
    PixelBuffer pixels;
    if (!pixels.resize(picture.width(), picture.height())) throw std::bad_alloc();
    if (pixels.empty()) return pixels;
    QImage target(reinterpret_cast<uchar*>(pixels.bits()), pixels.width(), pixels.height(),
                  pixels.strideBytes(), QImage::Format_RGB32);
    target.fill(codecs::kPictureBackground);
    QPainter painter(&target);
    painter.drawImage(0, 0, picture);
    return pixels;
}

QImage imageOf(const PixelBuffer& pixels) {
    if (pixels.empty()) return QImage(pixels.width(), pixels.height(), QImage::Format_RGB32);
    return QImage(reinterpret_cast<const uchar*>(pixels.bits()), pixels.width(), pixels.height(),
                  pixels.strideBytes(), QImage::Format_RGB32)
        .copy();
}

std::string writePatternBitmap(const std::string& path, int width, int height) {
    writeFile(path, bitmapFileBytes(pixelsOf(patternPicture(width, height))));
    return path;
}

void give(PersistentImage& picture, const QImage& image) {
    PixelBuffer pixels = pixelsOf(image);
    picture.take(pixels);
}

}  // namespace imageproc::testing

namespace imageproc::testing {

LoadedPicture loadedPicture(const std::string& path) {
    PixelBuffer pixels;
    ReadBuffer bytes;
    const codecs::DecodeResult result = LoadPicture(path, LoadOptions{}, pixels, bytes);
    if (!result.decoded()) return {QImage(), result.reason};
    return {imageOf(pixels), {}};
}

}  // namespace imageproc::testing
