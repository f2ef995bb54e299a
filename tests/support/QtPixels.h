#pragma once

#include <QImage>
#include <string>

#include "platform/picture/PixelBuffer.h"

// The tests' bridge between Qt's pictures, which they make and compare, and the core's pixels.

namespace imageproc {

class PersistentImage;

namespace testing {

// The picture's pixels, translucent areas composed over the picture box's background.
PixelBuffer pixelsOf(const QImage& picture);

// A copy of the pixels as an opaque QImage of Format_RGB32.
QImage imageOf(const PixelBuffer& pixels);

// Writes the pattern picture of that size to path as a 24-bit bitmap and returns the path.
std::string writePatternBitmap(const std::string& path, int width, int height);

// Picture1 takes the picture, as a loaded one.
void give(PersistentImage& picture, const QImage& image);

}  // namespace testing
}  // namespace imageproc

namespace imageproc::testing {

// A picture file as Open Image would load it in the desktop program, as a QImage.
struct LoadedPicture {
    QImage image;       // null when the load failed
    std::string error;  // the loader's reason
};
LoadedPicture loadedPicture(const std::string& path);

}  // namespace imageproc::testing
