#include "platform/widgets/ProgressBar.h"

#include <algorithm>

#include "platform/numbers.h"

namespace imageproc {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, kSteps);
    setTextVisible(false);
    QProgressBar::setValue(0);
}

void ProgressBar::setValue(float value) {
    value_ = value;
    const double span = static_cast<double>(Max) - Min;
    double fraction = span > 0 ? (static_cast<double>(value) - Min) / span : 0.0;
    if (!(fraction >= 0.0)) fraction = 0.0;
    fraction = std::min(fraction, 1.0);
    QProgressBar::setValue(numbers::toInt32(fraction * kSteps));
}

}  // namespace imageproc
