#include "platform/widgets/PictureBox.h"

#include <QPainter>

namespace imageproc {

namespace {
constexpr int kBorder = 2;
}

PictureBox::PictureBox(int innerWidth, int innerHeight, QWidget* parent)
    : QFrame(parent), image_(innerWidth, innerHeight) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(kBorder);
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitToImage();
}

void PictureBox::fitToImage() {
    resize(image_.pixels().width() + 2 * kBorder, image_.pixels().height() + 2 * kBorder);
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    const PixelBuffer& pixels = image_.pixels();
    if (pixels.empty()) return;
    // Wraps the persistent image's pixels without a copy; the QImage lives for this paint only.
    const QImage shown(reinterpret_cast<const uchar*>(pixels.bits()), pixels.width(),
                       pixels.height(), pixels.strideBytes(), QImage::Format_RGB32);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), shown);
}

}  // namespace imageproc
