#include "platform/widgets/EventPump.h"

#include <QCoreApplication>

#include "platform/Clock.h"

namespace imageproc {

void DoEvents() {
    QCoreApplication::processEvents();
}

void PacedEventPump::run() {
    constexpr double kInterval = 0.001;  // seconds
    const double now = Timer();
    if (lastPass_ >= 0.0 && now - lastPass_ < kInterval) return;
    DoEvents();
    lastPass_ = Timer();
}

}  // namespace imageproc
