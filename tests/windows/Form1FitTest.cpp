// The main window's size, its fit to a picture, its floor and its caption.
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>
#include <algorithm>

#include "Form1Test.h"
#include "TitleRoom.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/WindowChrome.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {

void Form1Test::startState() {
    Form1& form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Image Processing"));
    const Qt::WindowFlags flags = form.windowFlags();
    // A main window, with a task-bar entry that a minimised window comes back from; fixed at its
    // picture's size, so neither a maximise button nor a resizable frame.
    QCOMPARE(form.windowType(), Qt::Window);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.minimumSize(), form.size());
    QCOMPARE(form.maximumSize(), form.size());
    // The program's own icon, drawn from its picture.
    QVERIFY(!programIcon().pixmap(32).isNull());
    QCOMPARE(form.windowIcon().pixmap(32).toImage(), programIcon().pixmap(32).toImage());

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

// A message box is wide enough for the program's title, however short its text, and fixed.
void Form1Test::messageBoxShowsItsWholeTitle() {
    QString title;
    bool fits = false, fixed = false;
    answers_->then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box || !box->isVisible()) return false;
        title = box->windowTitle();
        fits = testing::titleFits(*box);
        fixed = box->minimumSize() == box->maximumSize();
        box->accept();
        return true;
    });
    form_->message("0");
    QCOMPARE(title, QStringLiteral("Image Processing"));
    QVERIFY(fits);
    QVERIFY(fixed);
}

// The window is its picture's size, at the floor too: a resize, a user's or a window manager's,
// changes nothing, and nothing inside the window moves.
void Form1Test::userCannotResizeTheWindow() {
    Form1& form = *form_;
    for (const QSize size : {QSize(37, 23), QSize(1, 1)}) {
        open(picture("p.bmp", size.width(), size.height()));
        const QSize fitted = form.size();
        const QRect box = form.Picture1->geometry();
        QCOMPARE(form.minimumSize(), fitted);
        QCOMPARE(form.maximumSize(), fitted);
        for (const QSize asked : {QSize(1, 1), QSize(1000, 900)}) {
            form.resize(asked);
            QCOMPARE(form.size(), fitted);
        }
        QCOMPARE(form.Picture1->geometry(), box);
    }
    QCOMPARE(form.width(), form.floorSize().width());  // a 1 x 1 picture's window, at its floor
    QCOMPARE(form.floorSize().height(), form.menuBar()->height() + 1);
    QVERIFY(menuTitlesVisible());
}

}  // namespace imageproc
