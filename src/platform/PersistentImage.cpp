#include "platform/PersistentImage.h"

#include <new>

namespace imageproc {

PersistentImage::PersistentImage(int innerWidth, int innerHeight) {
    clear(innerWidth, innerHeight);
}

void PersistentImage::clear(int innerWidth, int innerHeight) {
    if (!pixels_.resize(innerWidth, innerHeight)) throw std::bad_alloc();
    blank_ = true;
    FillStyle = kFillTransparent;
    FillColor = 0;
}

void PersistentImage::paintBackground() const {
    if (!blank_) return;
    pixels_.fill(codecs::kPictureBackground);
    blank_ = false;
}

void PersistentImage::take(PixelBuffer& picture) {
    pixels_.swap(picture);
    blank_ = false;
}

gdi::Dc PersistentImage::dc() {
    paintBackground();
    return {gdi::surfaceOf(pixels_), true, &workSurfaces_};
}

const PixelBuffer& PersistentImage::pixels() const {
    paintBackground();
    return pixels_;
}

void PersistentImage::Circle(double x, double y, double radius, gdi::COLORREF colour) {
    const gdi::Dc target = dc();
    if (FillStyle == kFillSolid && FillColor != colour) {
        gdi::FilledCircle(target, x, y, radius, colour);
        gdi::FilledCircle(target, x, y, radius - 1.0, FillColor);
    } else if (FillStyle == kFillSolid) {
        gdi::FilledCircle(target, x, y, radius, colour);
    } else {
        gdi::CircleOutline(target, x, y, radius, colour);
    }
}

}  // namespace imageproc
