#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <memory>

#include "ModalAnswers.h"
#include "commands/Session.h"
#include "platform/CommonDialog.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ProgressBar.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "windows/Form1.h"
#include "windows/Form3.h"

namespace imageproc {

namespace {
// A style that leaves Alt to the program, as some desktop styles do.
class NoAltNavigation : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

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
    void namedFileShowsTheDialogsMessages_data();
    void namedFileShowsTheDialogsMessages();
    void dropOpensTheFirstFile();
    void dropIsRefused_data();
    void dropIsRefused();
    void dropWhileWorkWaitsInThePump_data();
    void dropWhileWorkWaitsInThePump();
    void keyboardOpensTheMenus_data();
    void keyboardOpensTheMenus();
    void userCannotShrinkBelowTheFloor();

private:
    // Open Image through the real dialog, pressing OK in the message boxes it shows.
    void open(const QString& file, int messageBoxes = 0);
    QString picture(const char* name, int width, int height);
    // Drags the data over the window and drops it, as a file manager does: whether the window
    // accepted the drag and the drop, and as what.
    struct Dropped {
        bool entered, dropped;
        Qt::DropAction action;
        bool operator==(const Dropped&) const = default;
    };
    Dropped drop(QMimeData* data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction);
    // Whether both menu titles are shown on the menu bar's one line, none behind its extension.
    bool menuTitlesVisible() const;

    NoAltNavigation noAltNavigation_;  // outlives every window that uses it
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
    const QImage image = testing::gradientPicture(45, 31);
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
    const QImage image = testing::gradientPicture(37, 23);
    open(picture("p.bmp", 37, 23));
    PictureBox& box = *form_->Picture1;
    const QImage shown =
        box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(37, 23));
    QCOMPARE(shown, image.convertToFormat(QImage::Format_RGB32));
}

// A picture named on the command line meets the same refusals and failures, with the same boxes,
// as one chosen in the dialog; the window and its caption stay.
void Form1Test::namedFileShowsTheDialogsMessages_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dialogToo");  // a missing file cannot be chosen in the dialog
    QTest::newRow("too large") << "wide.bmp"
                               << "Image too large to process. Please try loading a smaller image."
                               << true;
    // Empty: the picture loader's reason, in its own words.
    QTest::newRow("not a picture") << "notes.txt"
                                   << "" << true;
    QTest::newRow("missing") << "gone.bmp"
                             << "No such file or directory" << false;
}

void Form1Test::namedFileShowsTheDialogsMessages() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(bool, dialogToo);
    Form1& form = *form_;
    picture("wide.bmp", 801, 10);
    testing::writeFile(dir_.filePath(QStringLiteral("notes.txt")).toStdString(), "no picture");
    form.openFile(picture("first.bmp", 50, 40));
    if (message.isEmpty()) {
        message =
            QString::fromStdString(testing::loadedPicture(dir_.filePath(name).toStdString()).error);
        QVERIFY(!message.isEmpty());
    }
    const QSize fitted = form.size();
    if (dialogToo) open(dir_.filePath(name), 1);
    answers_->pressInMessageBox();
    const QString folder = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    form.openFile(name);  // relative, as typed in a shell there
    QDir::setCurrent(folder);

    QCOMPARE(answers_->messageBoxes.size(), std::size_t{dialogToo ? 2u : 1u});
    for (const auto& box : answers_->messageBoxes) {
        QCOMPARE(box.title, QStringLiteral("Image Processing"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    }
    QCOMPARE(form.size(), fitted);
    QCOMPARE(form.windowTitle(), QStringLiteral("first.bmp    (50, 40)"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{0});
    QCOMPARE(form.commonDialog().FileName, dir_.filePath(name).toStdString());
}

// The first of several files, by its full path, as a choice in the dialog would leave it.
void Form1Test::dropOpensTheFirstFile() {
    const QString first = picture("dropped.bmp", 30, 20);
    const QString second = picture("second.bmp", 10, 10);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    QVERIFY(drop(&data) == (Dropped{true, true, Qt::CopyAction}));
    QTRY_COMPARE(form_->windowTitle(), QStringLiteral("dropped.bmp    (30, 20)"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{30});
    QCOMPARE(testing::imageOf(form_->Picture1->image().pixels()),
             testing::gradientPicture(30, 20).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(form_->commonDialog().FileName, first.toStdString());
    QCOMPARE(form_->commonDialog().FileTitle(), std::string("dropped.bmp"));
}

void Form1Test::dropIsRefused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onlyMove");
    QTest::addColumn<bool>("duringMessage");
    const QUrl file = QUrl::fromLocalFile(dir_.filePath(QStringLiteral("p.bmp")));
    QTest::newRow("web address") << QList<QUrl>{QUrl("https://example.org/p.bmp")} << "" << false
                                 << false;
    QTest::newRow("web address first")
        << QList<QUrl>{QUrl("sftp://host/p.bmp"), file} << "" << false << false;
    QTest::newRow("text") << QList<QUrl>{} << file.toString() << false << false;
    QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(dir_.path())} << "" << false
                            << false;
    QTest::newRow("move only") << QList<QUrl>{file} << "" << true << false;
    QTest::newRow("while a message box waits") << QList<QUrl>{file} << "" << false << true;
}

void Form1Test::dropIsRefused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, onlyMove);
    QFETCH(bool, duringMessage);
    picture("p.bmp", 12, 8);
    QMimeData data;
    if (!urls.isEmpty()) data.setUrls(urls);
    if (!text.isEmpty()) data.setText(text);
    Dropped accepted{true, true, Qt::CopyAction};
    const auto tryIt = [&] {
        accepted = drop(&data, onlyMove ? Qt::MoveAction : Qt::CopyAction | Qt::MoveAction);
    };
    if (duringMessage) {
        answers_->then([&](QWidget* modal) {
            tryIt();
            qobject_cast<QDialog*>(modal)->accept();
            return true;
        });
        form_->message("waiting");
    } else {
        tryIt();
    }
    QVERIFY(accepted == (Dropped{false, false, Qt::IgnoreAction}));
    QTest::qWait(20);
    QCOMPARE(form_->windowTitle(), QStringLiteral("Image Processing"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{0});
}

// A drop while a read-in or a filter run waits in the event pump is opened inside that pump, to
// its end, like an Open Image chosen then; the interrupted work then goes on over the new
// picture. Under the sanitizers this shows that the nesting stays within every buffer.
void Form1Test::dropWhileWorkWaitsInThePump_data() {
    QTest::addColumn<bool>("filterRun");
    QTest::newRow("read-in") << false;
    QTest::newRow("Smooth") << true;
}

void Form1Test::dropWhileWorkWaitsInThePump() {
    QFETCH(bool, filterRun);
    Form1& form = *form_;
    const QString large = picture("large.bmp", 400, 300);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture("small.bmp", 40, 30))});
    if (filterRun) form.openFile(large);

    bool dropped = false;
    float droppedAt = -1;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        Form3* progress = form.progressWindow();
        if (dropped || !progress || !progress->isVisible()) return;
        droppedAt = progress->ProgressBar1->value();
        dropped = true;
        QVERIFY(drop(&data) == (Dropped{true, true, Qt::CopyAction}));
        // The pump's next passes, which a fast machine might not reach before the work ends.
        QVERIFY(QTest::qWaitFor([&] { return form.windowTitle().startsWith(u"small.bmp"); }));
    });
    watch.start(0);
    // The pump passes at most once a millisecond: after this wait, the work's first pump is a
    // full pass, in which the watch drops, however fast the work is.
    QTest::qWait(5);
    if (filterRun) {
        answers_->pressInMessageBox();
        form.ProcessSmooth->trigger();
    } else {
        form.openFile(large);
    }
    watch.stop();

    QVERIFY(dropped);
    QVERIFY2(droppedAt < 50, "the work was nearly over before the drop");
    QCOMPARE(form.windowTitle(), QStringLiteral("small.bmp    (40, 30)"));
    QCOMPARE(session_->imgMod.ImageWidth, std::int16_t{40});
    QCOMPARE(session_->imgMod.ImageHeight, std::int16_t{30});
    QCOMPARE(form.Picture1->size(), QSize(44, 34));
    if (filterRun) {
        QCOMPARE(answers_->messageBoxes.size(), std::size_t{1});
        QVERIFY(answers_->messageBoxes[0].text.startsWith(u"Processing completed in "));
        QCOMPARE(form.progressWindow()->windowTitle(), QStringLiteral("Reading pixels"));
    }
}

// F10 opens the File menu; Alt pressed and released alone opens the menu bar on it, through the
// style's own Alt navigation where it has one; then Down reaches Open Image, Return chooses it
// and its dialog comes. Alt with another key between opens nothing; Esc closes.
void Form1Test::keyboardOpensTheMenus_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("styleAltNavigation");
    QTest::newRow("F10") << "F10" << true;
    QTest::newRow("Alt alone") << "Alt" << true;
    QTest::newRow("Alt alone, style without Alt navigation") << "Alt" << false;
    QTest::newRow("Alt with a key between") << "Alt+X" << false;
    QTest::newRow("F10 then Esc") << "F10 Esc" << true;
}

namespace {
// A key for whatever has the keyboard now: the open menu, or the focus widget.
void key(Qt::Key key) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key);
}
}  // namespace

void Form1Test::keyboardOpensTheMenus() {
    QFETCH(QString, keys);
    QFETCH(bool, styleAltNavigation);
    Form1& form = *form_;
    if (!styleAltNavigation) form.menuBar()->setStyle(&noAltNavigation_);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    if (keys.startsWith(u"F10")) {
        QTest::keyClick(&form, Qt::Key_F10);
        QTRY_COMPARE(QApplication::activePopupWidget(), form.FileMenu);
    } else {
        QTest::keyPress(&form, Qt::Key_Alt, Qt::AltModifier);
        if (keys == u"Alt+X") QTest::keyClick(&form, Qt::Key_X, Qt::AltModifier);
        QTest::keyRelease(&form, Qt::Key_Alt);
    }
    if (keys == u"Alt+X") {
        QTest::qWait(50);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(form.menuBar()->activeAction() == nullptr);
        return;
    }
    QTRY_COMPARE(form.menuBar()->activeAction(), form.FileMenu->menuAction());
    if (!styleAltNavigation) QCOMPARE(QApplication::activePopupWidget(), form.FileMenu);
    if (keys.endsWith(u"Esc")) {
        key(Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(!form.FileMenu->isVisible());
        return;
    }
    bool chosen = false;
    answers_->then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        chosen = true;
        dialog->reject();
        return true;
    });
    key(Qt::Key_Down);
    QTRY_COMPARE(form.FileMenu->activeAction(), form.FileOpen);
    key(Qt::Key_Return);
    QTRY_VERIFY(chosen);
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

QTEST_MAIN(imageproc::Form1Test)
#include "Form1Test.moc"
