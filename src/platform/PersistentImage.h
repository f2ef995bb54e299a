#pragma once

#include "platform/gdi.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc {

// The persistent image of a picture box: it holds the picture it is given and everything drawn
// on it, the box repaints itself from it, and its device context draws on it. Its size is the
// box's inner size.
class PersistentImage {
public:
    // A picture box's background, shown where no picture is and under transparent areas: the
    // decoders' kPictureBackground as a colour.
    static constexpr gdi::COLORREF kBackground = gdi::fromRgb32(codecs::kPictureBackground);

    enum FillStyleKind { kFillSolid = 0, kFillTransparent = 1 };

    // An empty picture box of that inner size, showing its background.
    PersistentImage(int innerWidth, int innerHeight);

    // Takes the decoded picture and its size by exchanging buffers: no pixel is copied, and
    // picture is left with this image's former memory, for the next picture to reuse.
    void take(PixelBuffer& picture);

    // Back to an empty picture box of that inner size with the fill as designed, keeping the
    // memory: what a program start shows. The background is painted when the pixels are first
    // looked at, so that a picture taken before then costs no pass over them.
    void clear(int innerWidth, int innerHeight);

    double innerWidth() const { return pixels_.width(); }
    double innerHeight() const { return pixels_.height(); }

    // The device context of the persistent image; take it afresh after every event pump.
    gdi::Dc dc();

    const PixelBuffer& pixels() const;

    // Circle with the box's fill style and fill colour. The program draws discs only, with a
    // solid fill in the outline's own colour (Pixelize sets both first): a disc of that colour,
    // outline and inside.
    void Circle(double x, double y, double radius, gdi::COLORREF colour);

    int FillStyle = kFillTransparent;
    gdi::COLORREF FillColor = 0;

private:
    void paintBackground() const;

    // Painted only once looked at: `blank_` says the background is still to be painted.
    mutable PixelBuffer pixels_;
    mutable bool blank_ = false;
    gdi::BitmapPool workSurfaces_;
};

}  // namespace imageproc
