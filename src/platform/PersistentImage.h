#pragma once

#include <QImage>

#include "platform/gdi.h"

namespace imageproc {

// The persistent image of a picture box: it holds the picture it is given and everything drawn
// on it, the box repaints itself from it, and its device context draws on it. Its size is the
// box's inner size.
class PersistentImage {
public:
    // A picture box's background, shown where no picture is and under transparent areas.
    static constexpr gdi::COLORREF kBackground = 0x00F0F0F0;

    enum FillStyleKind { kFillSolid = 0, kFillTransparent = 1 };

    PersistentImage(int innerWidth, int innerHeight);

    // Takes the picture and its size. Transparent areas show the background colour.
    void take(const QImage& picture);

    double innerWidth() const { return image_.width(); }
    double innerHeight() const { return image_.height(); }

    // The device context of the persistent image; take it afresh after every event pump.
    gdi::Dc dc();

    const QImage& image() const { return image_; }

    // Circle with the box's fill style and fill colour: with a solid fill the inside takes the
    // fill colour and the one-pixel outline the given colour.
    void Circle(double x, double y, double radius, gdi::COLORREF colour);

    int FillStyle = kFillTransparent;
    gdi::COLORREF FillColor = 0;

private:
    QImage image_;
};

}  // namespace imageproc
