#pragma once

#include <QWidget>

namespace imageproc {

class ProgressBar;

// The progress window: a fixed tool window without close button, whose one bar follows a long
// operation row by row. Its users show it, give it a caption, set the bar and hide it; hiding
// keeps both.
class Form3 : public QWidget {
    Q_OBJECT

public:
    explicit Form3(QWidget* owner);

    ProgressBar* ProgressBar1;
};

}  // namespace imageproc
