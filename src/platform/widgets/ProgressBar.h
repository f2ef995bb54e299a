#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace imageproc {

// A progress bar from Min to Max that takes a single-precision Value and fills in proportion
// to it: 33.3 fills 33.3 % of the bar, not 33 %.
//
// Value follows every call; the fill on the screen follows at most once a frame. A filter run
// sets the bar after each of its rows, hundreds of times in a few milliseconds, and repainting
// each time would cost more than the run itself. A value held back is shown by the next event
// pump after the frame has passed; an empty or full bar is shown at once.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    float Min = 0.0f;
    float Max = 100.0f;

    void setValue(float value);
    float value() const { return value_; }

private:
    static constexpr int kSteps = 10000;
    static constexpr int kFrameMs = 16;

    int stepsFor(float value) const;
    void showSteps(int steps);

    float value_ = 0.0f;
    QElapsedTimer sinceShown_;
    QTimer heldBack_;
};

}  // namespace imageproc
