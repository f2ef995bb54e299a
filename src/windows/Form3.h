#pragma once

#include <QWidget>

namespace imageproc {

class ProgressBar;

// The progress window: a fixed tool window without close button, whose one bar follows a long
// operation row by row. Its users show it, give it a caption, set the bar and hide it; hiding
// keeps both. It comes up without taking the focus from the window the user works in, and
// without asking for attention.
class Form3 : public QWidget {
    Q_OBJECT

public:
    explicit Form3(QWidget* owner);

    ProgressBar* ProgressBar1;

    // The caption, with the window made wide enough for a title bar to show it whole (the bar
    // across it); never narrower than its designed width.
    void setCaption(const QString& caption);
};

}  // namespace imageproc
