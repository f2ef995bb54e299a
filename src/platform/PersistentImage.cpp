#include "platform/PersistentImage.h"

#include <QPainter>

namespace imageproc {

PersistentImage::PersistentImage(int innerWidth, int innerHeight)
    : image_(innerWidth, innerHeight, QImage::Format_RGB32) {
    image_.fill(gdi::toRgb32(kBackground));
}

void PersistentImage::take(const QImage& picture) {
    if (!picture.hasAlphaChannel()) {
        image_ = picture.convertToFormat(QImage::Format_RGB32);
        return;
    }
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(gdi::toRgb32(kBackground));
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    image_ = std::move(flat);
}

gdi::Dc PersistentImage::dc() {
    return {gdi::surfaceOf(image_), true};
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
