#include <QCoreApplication>
#include <QMetaObject>
#include <QtTest>
#include <chrono>
#include <optional>

#include "platform/widgets/EventPump.h"

namespace imageproc {

class EventPumpTest : public QObject {
    Q_OBJECT

private slots:
    void pacedPumpHandlesWhatIsPendingAtMostOnceAMillisecond();
};

// A run calls the pump after every row, far more often than once a millisecond. Here a message
// is posted before every call, so the messages handled tell which calls were passes: the first
// call is one, every pass handles all that waits, and the calls between passes handle nothing.
// However slow the machine, two passes are a millisecond apart at least, and a call a millisecond
// after a pass is a pass: the test counts passes and bounds their times from the side that a
// slow machine cannot break, so it never has to skip a check.
void EventPumpTest::pacedPumpHandlesWhatIsPendingAtMostOnceAMillisecond() {
    using Clock = std::chrono::steady_clock;
    constexpr int kPasses = 5;
    int posted = 0;
    int handled = 0;
    PacedEventPump pump;

    int passes = 0;
    int calls = 0;
    std::optional<Clock::time_point> previousPassCalled;
    Clock::time_point lastPassReturned;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(20);
    while (passes < kPasses) {
        QVERIFY2(Clock::now() < giveUp, "the pump stopped handling messages");
        QMetaObject::invokeMethod(
            this, [&handled] { ++handled; }, Qt::QueuedConnection);
        ++posted;
        const int handledBefore = handled;
        const Clock::time_point called = Clock::now();
        pump.run();
        const Clock::time_point returned = Clock::now();
        ++calls;
        if (handled == handledBefore) {
            QVERIFY2(calls > 1, "the first call left the pending message waiting");
            continue;
        }
        ++passes;
        QCOMPARE(handled, posted);
        if (previousPassCalled) {
            const auto apart = returned - *previousPassCalled;
            QVERIFY2(apart >= std::chrono::milliseconds(1),
                     qPrintable(QStringLiteral("passes %1 and %2 came %3 ns apart")
                                    .arg(passes - 1)
                                    .arg(passes)
                                    .arg(std::chrono::nanoseconds(apart).count())));
        }
        previousPassCalled = called;
        lastPassReturned = returned;
    }

    while (Clock::now() - lastPassReturned < std::chrono::milliseconds(1)) {
    }
    QMetaObject::invokeMethod(
        this, [&handled] { ++handled; }, Qt::QueuedConnection);
    ++posted;
    pump.run();
    QCOMPARE(handled, posted);
}

}  // namespace imageproc

QTEST_GUILESS_MAIN(imageproc::EventPumpTest)
#include "EventPumpTest.moc"
