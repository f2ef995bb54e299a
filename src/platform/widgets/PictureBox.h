#pragma once

#include <QFrame>

#include "platform/PersistentImage.h"

namespace imageproc {

// A picture box with a persistent image: it paints itself from the image, and sizes itself to
// every picture it is given (its inner size is the image's, plus a sunken two-pixel border).
class PictureBox : public QFrame {
    Q_OBJECT

public:
    PictureBox(int innerWidth, int innerHeight, QWidget* parent = nullptr);

    PersistentImage& image() { return image_; }

    // Sizes the box to its persistent image, border included.
    void fitToImage();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PersistentImage image_;
};

}  // namespace imageproc
