#include "platform/widgets/ProgressBar.h"

#include <algorithm>

#include "platform/numbers.h"

namespace imageproc {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setTextVisible(false);
    QProgressBar::setValue(0);
    heldBack_.setSingleShot(true);
    connect(&heldBack_, &QTimer::timeout, this, [this] { showSteps(stepsFor(value_)); });
}

int ProgressBar::stepsFor(float value) const {
    const double span = static_cast<double>(Max) - Min;
    double fraction = span > 0 ? (static_cast<double>(value) - Min) / span : 0.0;
    if (!(fraction >= 0.0)) fraction = 0.0;
    fraction = std::min(fraction, 1.0);
    return numbers::toInt32(fraction * kSteps);
}

void ProgressBar::showSteps(int steps) {
    heldBack_.stop();
    sinceShown_.start();
    QProgressBar::setValue(steps);
}

void ProgressBar::setValue(float value) {
    value_ = value;
    const int steps = stepsFor(value);
    if (steps == QProgressBar::value()) {
        heldBack_.stop();
        return;
    }
    const qint64 elapsed = sinceShown_.isValid() ? sinceShown_.elapsed() : kFrameMs;
    if (elapsed >= kFrameMs || steps == 0 || steps == kSteps) {
        showSteps(steps);
    } else if (!heldBack_.isActive()) {
        heldBack_.start(static_cast<int>(kFrameMs - elapsed));
    }
}

}  // namespace imageproc
