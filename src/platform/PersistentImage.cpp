#include "platform/PersistentImage.h"

#include <cassert>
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
    assert(FillStyle == kFillSolid && FillColor == colour &&
           "a disc filled in its outline's colour");
    gdi::FilledCircle(dc(), x, y, radius, colour);
}

}  // namespace imageproc
