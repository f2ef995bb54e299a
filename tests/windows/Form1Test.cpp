#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ModalAnswers.h"
#include "commands/Session.h"
#include "platform/PictureFile.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ProgressBar.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "windows/Form1.h"
#include "windows/Form3.h"

namespace imageproc {

class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startState();
    void menuItems_data();
    void menuItems();
    void menusHoldNothingElse();
    void windowFitsThePicture_data();
    void windowFitsThePicture();
    void refusedPictureKeepsTheWindow();
    void failedLoadShowsTheDescription();
    void progressWindowIsCreatedOnFirstUse();
    void otherFormatsOpenThroughQtsReaders_data();
    void otherFormatsOpenThroughQtsReaders();
    void pictureBoxPaintsThePersistentImage();

private:
    // Open Image through the real dialog, pressing OK in the message boxes it shows.
    void open(const QString& file, int messageBoxes = 0);
    QString picture(const char* name, int width, int height);

    std::unique_ptr<Session> session_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<testing::ModalAnswers> answers_;
    QTemporaryDir dir_;
};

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
                       bitmapFileBytes(testing::pixelsOf(testing::patternPicture(width, height))));
    return file;
}

void Form1Test::open(const QString& file, int messageBoxes) {
    answers_->chooseFile(file);
    for (int i = 0; i < messageBoxes; ++i)
        answers_->pressInMessageBox();
    form_->FileOpen->trigger();
}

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

void Form1Test::menuItems_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const auto row = [](const char* menu, int position, const char* name, const char* caption) {
        QTest::addRow("%s", name) << menu << position << name << caption;
    };
    row("FileMenu", 0, "FileOpen", "Open Image");
    row("FileMenu", 1, "FileSave", "Save Image");
    row("FileMenu", 2, "FileExit", "Exit");
    row("ProcessMenu", 0, "ProcessSmooth", "Smooth");
    row("ProcessMenu", 1, "ProcessSharpen", "Sharpen");
    row("ProcessMenu", 2, "ProcessEmboss", "Emboss");
    row("ProcessMenu", 3, "ProcessDiffuse", "Diffuse");
    row("ProcessMenu", 4, "ProcessPixelize", "Pixelize");
    row("ProcessMenu", 5, "ProcessSolarize", "Solarize");
    row("ProcessMenu", 6, "separator", "");
    row("ProcessMenu", 7, "ProcessCustom", "Custom Filter");
}

void Form1Test::menuItems() {
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    auto* owner = form_->findChild<QMenu*>(menu);
    QVERIFY(owner);
    QVERIFY(position < owner->actions().size());
    QAction* item = owner->actions().at(position);
    QCOMPARE(item->objectName(), name);
    QCOMPARE(item->isSeparator(), name == QStringLiteral("separator"));
    QCOMPARE(item->text(), caption);
    QVERIFY(item->shortcuts().isEmpty());
    QVERIFY(!item->text().contains(u'&'));  // no access key either
    QVERIFY(item->isEnabled());
    QVERIFY(!item->isCheckable());
}

void Form1Test::menusHoldNothingElse() {
    const QList<QAction*> menus = form_->menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), QStringLiteral("File"));
    QCOMPARE(menus[0]->menu(), form_->FileMenu);
    QCOMPARE(menus[1]->text(), QStringLiteral("Process Image"));
    QCOMPARE(menus[1]->menu(), form_->ProcessMenu);
    QCOMPARE(form_->FileMenu->objectName(), QStringLiteral("FileMenu"));
    QCOMPARE(form_->ProcessMenu->objectName(), QStringLiteral("ProcessMenu"));
    QCOMPARE(form_->FileMenu->actions().size(), 3);
    QCOMPARE(form_->ProcessMenu->actions().size(), 8);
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
// gap below or beside it; the window keeps its place.
void Form1Test::windowFitsThePicture() {
    QFETCH(QSize, size);
    Form1& form = *form_;
    const QPoint place = form.pos();
    open(picture("fit.bmp", size.width(), size.height()));

    const QSize box = size + QSize(4, 4);
    QCOMPARE(form.Picture1->geometry(), QRect(QPoint(0, 0), box));
    QCOMPARE(form.pos(), place);
    QCOMPARE(form.centralWidget()->y(), form.menuBar()->geometry().bottom() + 1);
    QCOMPARE(form.centralWidget()->height(), box.height());
    QCOMPARE(form.height(), form.menuBar()->height() + box.height());
    // A window cannot be narrower than its menu bar allows; down to that, it is as wide as the
    // picture box.
    const int narrowest = form.minimumSizeHint().width();
    QCOMPARE(form.width(), std::max(box.width(), narrowest));
    QCOMPARE(form.centralWidget()->width(), form.width());
    QCOMPARE(form.windowTitle(),
             QStringLiteral("fit.bmp    (%1, %2)").arg(size.width()).arg(size.height()));
}

// The message carries the application's title and one OK button; the refused picture is shown
// at its full size, but the window and its caption stay as they were.
void Form1Test::refusedPictureKeepsTheWindow() {
    Form1& form = *form_;
    open(picture("first.bmp", 200, 100));
    const QSize fitted = form.size();
    open(picture("wide.bmp", 801, 10), 1);

    QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
    const auto& box = answers_->messageBoxes[0];
    QCOMPARE(box.title, QStringLiteral("Image Processing"));
    QCOMPARE(box.text,
             QStringLiteral("Image too large to process. Please try loading a smaller image."));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(form.size(), fitted);
    QCOMPARE(form.windowTitle(), QStringLiteral("first.bmp    (200, 100)"));
    QCOMPARE(form.Picture1->size(), QSize(805, 14));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{0});
}

void Form1Test::failedLoadShowsTheDescription() {
    Form1& form = *form_;
    open(picture("first.bmp", 50, 40));
    const QString notes = dir_.filePath(QStringLiteral("notes.txt"));
    testing::writeFile(notes.toStdString(), "no picture here");
    open(notes, 1);

    QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
    QCOMPARE(answers_->messageBoxes[0].title, QStringLiteral("Image Processing"));
    // The loader's reason: neither it nor Qt's readers, which the program tries next, read it.
    QCOMPARE(answers_->messageBoxes[0].text,
             QString::fromStdString(testing::loadedPicture(notes.toStdString()).error));
    QVERIFY(!answers_->messageBoxes[0].text.isEmpty());
    QCOMPARE(answers_->messageBoxes[0].buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(form.windowTitle(), QStringLiteral("first.bmp    (50, 40)"));
    QCOMPARE(form.Picture1->size(), QSize(54, 44));
    QCOMPARE(session_->imgMod.ImageHeight, std::int16_t{0});
}

// Hidden after the read-in, it keeps its caption and its full bar; the next user gets the same
// window.
void Form1Test::progressWindowIsCreatedOnFirstUse() {
    Form1& form = *form_;
    QVERIFY(form.progressWindow() == nullptr);
    open(picture("a.bmp", 20, 30));
    Form3* progress = form.progressWindow();
    QVERIFY(progress);
    QVERIFY(!progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Reading pixels"));
    QCOMPARE(progress->ProgressBar1->value(), 100.0f);
    QCOMPARE(progress->parentWidget(), &form);

    form.showProgress("Next");
    QCOMPARE(form.progressWindow(), progress);
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->ProgressBar1->value(), 100.0f);  // until the new user's first row
    form.hideProgress();
}

void Form1Test::otherFormatsOpenThroughQtsReaders_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("tiff") << QStringLiteral("tif");
    QTest::newRow("ppm") << QStringLiteral("ppm");
}

// The core's loader does not read these; the desktop program hands them to Qt's readers, so
// that they open as they did before it, read in exactly.
void Form1Test::otherFormatsOpenThroughQtsReaders() {
    QFETCH(QString, format);
    const QImage image = testing::patternPicture(45, 31);
    const QString file = dir_.filePath(QStringLiteral("photo.") + format);
    QVERIFY(image.save(file, format.toUtf8().constData()));
    open(file);

    QCOMPARE(form_->windowTitle(), QStringLiteral("photo.%1    (45, 31)").arg(format));
    const ImgMod& img = session_->imgMod;
    QCOMPARE(img.ImageWidth, std::int16_t{45});
    for (int y = 0; y < 31; ++y) {
        for (int x = 0; x < 45; ++x) {
            const QRgb p = image.pixel(x, y);
            const Rgb16 expected{{static_cast<std::int16_t>(qRed(p)),
                                  static_cast<std::int16_t>(qGreen(p)),
                                  static_cast<std::int16_t>(qBlue(p))}};
            QVERIFY2(img.PixelStore[y][x] == expected,
                     qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
}

// The box paints its persistent image's pixels, wrapped as they are, inside its border.
void Form1Test::pictureBoxPaintsThePersistentImage() {
    const QImage image = testing::patternPicture(37, 23);
    open(picture("p.bmp", 37, 23));
    PictureBox& box = *form_->Picture1;
    const QImage shown =
        box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(37, 23));
    QCOMPARE(shown, image.convertToFormat(QImage::Format_RGB32));
}

}  // namespace imageproc

QTEST_MAIN(imageproc::Form1Test)
#include "Form1Test.moc"
