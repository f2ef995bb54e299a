#pragma once

#include <QProgressBar>

namespace imageproc {

// A progress bar from Min to Max that takes a single-precision Value and fills in proportion
// to it: 33.3 fills 33.3 % of the bar, not 33 %.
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
    float value_ = 0.0f;
};

}  // namespace imageproc
