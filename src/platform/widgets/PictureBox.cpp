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

void PictureBox::take(const QImage& picture) {
    image_.take(picture);
    fitToImage();
    update();
}

void PictureBox::fitToImage() {
    resize(image_.image().width() + 2 * kBorder, image_.image().height() + 2 * kBorder);
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), image_.image());
}

}  // namespace imageproc
