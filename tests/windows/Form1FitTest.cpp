// The main window's size, its fit to a picture, its floor and its caption.
#include <QMenuBar>
#include <QScreen>
#include <QtTest>
#include <algorithm>

#include "Form1Test.h"
#include "platform/widgets/PictureBox.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {

void Form1Test::startState() {
    Form1& form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Image Processing"));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));  // small title bar, no task-bar entry
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form.minimumSize() != form.maximumSize());  // resizable

    QCOMPARE(form.Picture1->geometry(), QRect(0, 0, 337, 298));
    QCOMPARE(form.Picture1->contentsRect().size(), QSize(333, 294));
    QCOMPARE(form.centralWidget()->geometry(), QRect(0, form.menuBar()->height(), 339, 301));
    QCOMPARE(form.size(), QSize(339, 301 + form.menuBar()->height()));

    const QImage empty = testing::imageOf(form.Picture1->image().pixels());
    QCOMPARE(empty.size(), QSize(333, 294));
    QImage background(333, 294, QImage::Format_RGB32);
    background.fill(0xFFF0F0F0u);
    QCOMPARE(empty, background);

    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{0});
    QCOMPARE(session_->imgMod.ImageHeight, std::int16_t{0});
    QVERIFY(form.progressWindow() == nullptr);
}

void Form1Test::windowFitsThePicture_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("400 x 300") << QSize(400, 300);
    QTest::newRow("800 x 800") << QSize(800, 800);
    QTest::newRow("designed size") << QSize(333, 294);
    QTest::newRow("narrow") << QSize(60, 500);
    QTest::newRow("1 x 1") << QSize(1, 1);
}

// The client area holds the menu bar and the picture box, the whole picture visible, with no
// gap below or beside it; the window keeps its place, unless it would reach beyond the screen's
// available area: it then lies on it, or starts at its top where it is higher.
void Form1Test::windowFitsThePicture() {
    QFETCH(QSize, size);
    Form1& form = *form_;
    const QPoint place = form.pos();
    open(picture("fit.bmp", size.width(), size.height()));

    const QSize box = size + QSize(4, 4);
    QCOMPARE(form.Picture1->geometry(), QRect(QPoint(0, 0), box));
    // Along each axis: where the window fitted, it stays; else it lies on the area, or starts at
    // the area's edge when it is longer.
    const QRect area = form.screen()->availableGeometry();
    const QRect frame = form.frameGeometry();
    const auto placedOn = [](int start, int was, int length, int low, int room) {
        if (was >= low && was + length <= low + room) return start == was;
        return length > room ? start == low : start >= low && start + length <= low + room;
    };
    QVERIFY2(placedOn(frame.x(), place.x(), frame.width(), area.x(), area.width()) &&
                 placedOn(frame.y(), place.y(), frame.height(), area.y(), area.height()),
             qPrintable(QStringLiteral("a %1 x %2 frame at %3,%4 from %5,%6")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(place.x())
                            .arg(place.y())));
    QCOMPARE(form.centralWidget()->y(), form.menuBar()->geometry().bottom() + 1);
    QCOMPARE(form.centralWidget()->height(), box.height());
    QCOMPARE(form.height(), form.menuBar()->height() + box.height());
    // Never narrower than both menu titles on one line; down to that, as wide as the picture box.
    QCOMPARE(form.width(), std::max(box.width(), form.floorSize().width()));
    QCOMPARE(form.centralWidget()->width(), form.width());
    QVERIFY(menuTitlesVisible());
    QCOMPARE(form.windowTitle(),
             QStringLiteral("fit.bmp    (%1, %2)").arg(size.width()).arg(size.height()));
}

// The box paints its persistent image's pixels, wrapped as they are, inside its border.
void Form1Test::pictureBoxPaintsThePersistentImage() {
    const QImage image = testing::gradientPicture(37, 23);
    open(picture("p.bmp", 37, 23));
    PictureBox& box = *form_->Picture1;
    const QImage shown =
        box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(37, 23));
    QCOMPARE(shown, image.convertToFormat(QImage::Format_RGB32));
}

// A user's resize stops at the floor too; nothing inside the window moves or changes size.
void Form1Test::userCannotShrinkBelowTheFloor() {
    Form1& form = *form_;
    const QRect box = form.Picture1->geometry();
    form.resize(1, 1);
    QCOMPARE(form.size(), form.floorSize());
    QCOMPARE(form.floorSize().height(), form.menuBar()->height() + 1);
    QVERIFY(menuTitlesVisible());
    QCOMPARE(form.Picture1->geometry(), box);
}

}  // namespace imageproc
