#include <QApplication>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

#include "TitleRoom.h"
#include "commands/Session.h"
#include "platform/widgets/ProgressBar.h"
#include "windows/Form1.h"
#include "windows/Form3.h"

namespace imageproc {

class Form3Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void isAFixedToolWindowWithoutCloseButton();
    void keepsCaptionAndValueWhenHidden();
    void barFillsInProportion_data();
    void barFillsInProportion();
    void fillFollowsAtMostOnceAFrame();
    void captionShowsWhole_data();
    void captionShowsWhole();

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<Form1> form_;
};

void Form3Test::init() {
    session_ = std::make_unique<Session>();
    form_ = std::make_unique<Form1>(*session_);
}

void Form3Test::cleanup() {
    form_.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void Form3Test::isAFixedToolWindowWithoutCloseButton() {
    form_->showProgress("Reading pixels");
    Form3* window = form_->progressWindow();
    QVERIFY(window);
    QVERIFY(window->isWindow());
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window->minimumSize(), QSize(227, 17));
    QCOMPARE(window->maximumSize(), QSize(227, 17));
    QCOMPARE(window->ProgressBar1->geometry(), QRect(1, 1, 227, 15));
    QCOMPARE(window->ProgressBar1->Min, 0.0f);
    QCOMPARE(window->ProgressBar1->Max, 100.0f);
}

// Created on the first show; hiding keeps the caption and the bar, and a later show brings back
// the same window with them.
void Form3Test::keepsCaptionAndValueWhenHidden() {
    QVERIFY(form_->progressWindow() == nullptr);
    form_->showProgress("Smoothing image ...");
    Form3* window = form_->progressWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Smoothing image ..."));
    form_->setProgress(33.3f);
    form_->hideProgress();

    QVERIFY(!window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Smoothing image ..."));
    QCOMPARE(window->ProgressBar1->value(), 33.3f);
    form_->showProgress("Reading pixels");
    QCOMPARE(form_->progressWindow(), window);
    QCOMPARE(window->ProgressBar1->value(), 33.3f);
    QCOMPARE(window->windowTitle(), QStringLiteral("Reading pixels"));
}

void Form3Test::barFillsInProportion_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("fill");  // in ten-thousandths of the bar
    QTest::newRow("empty") << 0.0f << 0;
    QTest::newRow("a third, not 33") << 33.3f << 3330;
    QTest::newRow("a hundredth") << 0.01f << 1;
    QTest::newRow("nearly full") << 99.99f << 9999;
    QTest::newRow("full") << 100.0f << 10000;
    QTest::newRow("below the range") << -5.0f << 0;
    QTest::newRow("above the range") << 150.0f << 10000;
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
}

void Form3Test::barFillsInProportion() {
    QFETCH(float, value);
    QFETCH(int, fill);
    ProgressBar bar;
    bar.setValue(value);
    QCOMPARE(bar.QProgressBar::value() - bar.minimum(), fill);
    QCOMPARE(bar.maximum() - bar.minimum(), 10000);
    QVERIFY(!bar.isTextVisible());
}

// Rows come faster than a screen can show them: a value set within a frame of the last one shown
// waits for the event pump, the latest one wins, and an empty or a full bar is never held back.
void Form3Test::fillFollowsAtMostOnceAFrame() {
    ProgressBar bar;
    bar.setValue(10.0f);
    QCOMPARE(bar.QProgressBar::value(), 1000);
    bar.setValue(20.0f);
    bar.setValue(30.0f);
    QCOMPARE(bar.value(), 30.0f);
    QCOMPARE(bar.QProgressBar::value(), 1000);
    QTRY_COMPARE(bar.QProgressBar::value(), 3000);

    bar.setValue(40.0f);
    bar.setValue(100.0f);
    QCOMPARE(bar.QProgressBar::value(), 10000);
    bar.setValue(0.0f);
    QCOMPARE(bar.QProgressBar::value(), 0);
}

// Every caption a run gives shows whole in the title bar: the window widens for it, fixed, its bar
// across it, and comes back to its designed width for a short one. It is shown without taking
// the focus, so that no window manager marks it as demanding attention.
void Form3Test::captionShowsWhole_data() {
    QTest::addColumn<QString>("caption");
    for (const char* caption :
         {"Smoothing image ...", "Sharpening image ...", "Embossing image ...",
          "Diffusing image ...", "Solarizing image ...", "Processing pixels..."})
        QTest::newRow(caption) << caption;
}

void Form3Test::captionShowsWhole() {
    QFETCH(QString, caption);
    form_->showProgress(caption.toStdString());
    Form3* window = form_->progressWindow();
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(window->windowTitle(), caption);
    QVERIFY(testing::titleFits(*window));
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    QCOMPARE(window->ProgressBar1->geometry(), QRect(1, 1, window->width(), 15));
    form_->showProgress("Reading pixels");
    QCOMPARE(window->size(), QSize(227, 17));
}

}  // namespace imageproc

QTEST_MAIN(imageproc::Form3Test)
#include "Form3Test.moc"
