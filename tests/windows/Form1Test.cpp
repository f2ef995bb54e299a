#include "Form1Test.h"

#include <QApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>

#include "platform/picture/BmpEncoder.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"

namespace imageproc {

void Form1Test::init() {
    session_ = std::make_unique<Session>();
    form_ = std::make_unique<Form1>(*session_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    answers_ = std::make_unique<testing::ModalAnswers>();
}

void Form1Test::cleanup() {
    QVERIFY2(answers_->done(), "a dialog the test expected never came");
    answers_.reset();
    form_.reset();
    session_.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QString Form1Test::picture(const char* name, int width, int height) {
    const QString file = dir_.filePath(QString::fromUtf8(name));
    testing::writeFile(file.toStdString(),
                       bitmapFileBytes(testing::pixelsOf(testing::gradientPicture(width, height))));
    return file;
}

void Form1Test::open(const QString& file, int messageBoxes) {
    answers_->chooseFile(file);
    for (int i = 0; i < messageBoxes; ++i)
        answers_->pressInMessageBox();
    form_->FileOpen->trigger();
}

Form1Test::Dropped Form1Test::drop(QMimeData* data, Qt::DropActions actions) {
    const QPoint at(20, form_->menuBar()->height() + 20);
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    QDropEvent dropped(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &dropped);
    return {enter.isAccepted(), dropped.isAccepted(),
            dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction};
}

bool Form1Test::menuTitlesVisible() const {
    const QMenuBar* bar = form_->menuBar();
    const auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    if (extension && extension->isVisible()) return false;
    const QList<QAction*> titles = bar->actions();
    for (QAction* title : titles) {
        const QRect place = bar->actionGeometry(title);
        if (place.isEmpty() || !bar->rect().contains(place) ||
            place.top() != bar->actionGeometry(titles.first()).top())
            return false;
    }
    return true;
}

}  // namespace imageproc

QTEST_MAIN(imageproc::Form1Test)
