#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QtTest>

#include "platform/widgets/EventPump.h"

namespace imageproc {

class EventPumpTest : public QObject {
    Q_OBJECT

private slots:
    void pacedPumpHandlesWhatIsPendingAtMostOnceAMillisecond();
};

// A run calls the pump after every row: the first call handles what is pending, calls within
// the next millisecond leave new messages waiting, and the first call after it handles them.
void EventPumpTest::pacedPumpHandlesWhatIsPendingAtMostOnceAMillisecond() {
    int handled = 0;
    const auto post = [&] {
        QMetaObject::invokeMethod(
            this, [&handled] { ++handled; }, Qt::QueuedConnection);
    };
    runtime::PacedEventPump pump;

    post();
    pump.run();
    QCOMPARE(handled, 1);

    QElapsedTimer sincePass;
    sincePass.start();
    post();
    pump.run();
    if (sincePass.nsecsElapsed() < 900'000) QCOMPARE(handled, 1);

    while (sincePass.nsecsElapsed() < 1'100'000) {
    }
    pump.run();
    QCOMPARE(handled, 2);
}

}  // namespace imageproc

QTEST_GUILESS_MAIN(imageproc::EventPumpTest)
#include "EventPumpTest.moc"
