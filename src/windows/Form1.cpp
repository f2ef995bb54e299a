#include "windows/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "commands/Commands.h"
#include "commands/CustomFilter.h"
#include "commands/Layout.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/QtPictureReader.h"
#include "platform/widgets/ScreenPlacement.h"
#include "platform/widgets/WindowChrome.h"
#include "windows/Form2.h"
#include "windows/Form3.h"
#include "windows/MenuKeys.h"

namespace imageproc {

Form1::Form1(Session& session)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      session_(session) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowIcon(programIcon());  // the windows it owns carry it too
    auto* client = new QWidget(this);
    client->setObjectName("client");
    setCentralWidget(client);
    Picture1 = new PictureBox(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight, client);
    Picture1->setObjectName("Picture1");
    Picture1->move(0, 0);
    createMenus();
    new MenuKeys(*this, *menuBar());
    setAcceptDrops(true);
    setFixedSize(layout::kForm1ClientWidth, layout::kForm1ClientHeight + menuBarHeight());
    move(layout::kForm1Left, layout::kForm1Top);
}

Form1::~Form1() = default;

void Form1::createMenus() {
    const auto item = [this](QMenu* menu, const char* name, const char* caption, auto handler) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    FileMenu = menuBar()->addMenu(QStringLiteral("File"));
    FileMenu->setObjectName("FileMenu");
    FileOpen = item(FileMenu, "FileOpen", "Open Image", &Form1::FileOpen_Click);
    FileSave = item(FileMenu, "FileSave", "Save Image", &Form1::FileSave_Click);
    FileExit = item(FileMenu, "FileExit", "Exit", &Form1::FileExit_Click);

    ProcessMenu = menuBar()->addMenu(QStringLiteral("Process Image"));
    ProcessMenu->setObjectName("ProcessMenu");
    ProcessSmooth = item(ProcessMenu, "ProcessSmooth", "Smooth", &Form1::ProcessSmooth_Click);
    ProcessSharpen = item(ProcessMenu, "ProcessSharpen", "Sharpen", &Form1::ProcessSharpen_Click);
    ProcessEmboss = item(ProcessMenu, "ProcessEmboss", "Emboss", &Form1::ProcessEmboss_Click);
    ProcessDiffuse = item(ProcessMenu, "ProcessDiffuse", "Diffuse", &Form1::ProcessDiffuse_Click);
    ProcessPixelize =
        item(ProcessMenu, "ProcessPixelize", "Pixelize", &Form1::ProcessPixelize_Click);
    ProcessSolarize =
        item(ProcessMenu, "ProcessSolarize", "Solarize", &Form1::ProcessSolarize_Click);
    ProcessMenu->addSeparator()->setObjectName("separator");
    ProcessCustom =
        item(ProcessMenu, "ProcessCustom", "Custom Filter", &Form1::ProcessCustom_Click);
}

// Menu handlers: each one is its command.

void Form1::FileOpen_Click() {
    commands::FileOpen(*this, session_);
}
void Form1::FileSave_Click() {
    commands::FileSave(*this, session_);
}
void Form1::FileExit_Click() {
    process::endProgram();
}
void Form1::ProcessSmooth_Click() {
    commands::ProcessSmooth(*this, session_);
}
void Form1::ProcessSharpen_Click() {
    commands::ProcessSharpen(*this, session_);
}
void Form1::ProcessEmboss_Click() {
    commands::ProcessEmboss(*this, session_);
}
void Form1::ProcessDiffuse_Click() {
    commands::ProcessDiffuse(*this, session_);
}
void Form1::ProcessPixelize_Click() {
    commands::ProcessPixelize(*this, session_);
}
void Form1::ProcessSolarize_Click() {
    commands::ProcessSolarize(*this, session_);
}
void Form1::ProcessCustom_Click() {
    commands::ProcessCustom(*this, session_);
}

// Closing the main window ends the program at once, even in the middle of a command.
void Form1::closeEvent(QCloseEvent* event) {
    event->accept();
    process::endProgram();
}

Outcome Form1::openFile(const QString& path) {
    return commands::OpenImageFile(*this, session_,
                                   QFileInfo(path).absoluteFilePath().toStdString());
}

// A drop is taken like an Open Image chosen at that moment: not while a modal dialog or message
// box waits, since the menus cannot be chosen then either; and inside the event pump of a
// read-in or a filter run, like any command chosen meanwhile. Only a copy is accepted, so that
// the source never deletes a file it believes moved.
QString Form1::droppedFile(const QDropEvent& event) {
    if (QApplication::activeModalWidget()) return {};
    if (!event.possibleActions().testFlag(Qt::CopyAction)) return {};
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
    const QUrl first = data->urls().first();
    if (!first.isLocalFile()) return {};
    const QString path = first.toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) return {};
    return path;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedFile(*event).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// The open runs once the drop has returned, so that the source is not kept waiting through the
// read-in.
void Form1::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(*event);
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QTimer::singleShot(0, this, [this, path] { openFile(path); });
}

// Host

PersistentImage& Form1::picture() {
    return Picture1->image();
}

void Form1::refreshPicture() {
    Picture1->fitToImage();
    Picture1->repaint();
}

Form3& Form1::form3() {
    if (!form3_) form3_ = new Form3(this);
    return *form3_;
}

void Form1::showProgress(std::string_view caption) {
    Form3& window = form3();
    window.show();
    window.setCaption(QString::fromUtf8(caption));
    window.repaint();
}

void Form1::setProgress(float value) {
    form3().ProgressBar1->setValue(value);
}

void Form1::hideProgress() {
    form3().hide();
}

void Form1::pumpEvents() {
    pump_.run();
}

double Form1::timer() {
    return Timer();
}

void Form1::message(std::string_view text) {
    MsgBox(this, text);
}

void Form1::repaintWindow() {
    Picture1->fitToImage();
    repaint();
}

// The window manager draws the frame, so the client area is what is fitted: the menu bar and
// the picture box, nothing below them, and nothing beside them unless the picture is narrower
// than the menu titles: the window then keeps to its floor, and the picture box to its picture,
// so the read-in and the saved file stay as they are. (The menu bar never wraps, so its height
// does not depend on the width.) The size is fixed there: the window shows its picture and
// nothing else, so a larger one would only be grey, and window managers offer no maximise.
void Form1::fitWindowToPicture() {
    setFixedSize(
        QSize(Picture1->width(), menuBarHeight() + Picture1->height()).expandedTo(floorSize()));
    keepOnScreen(*this);
    repaint();
}

QSize Form1::floorSize() const {
    return {menuBar()->sizeHint().width(), menuBarHeight() + 1};
}

int Form1::menuBarHeight() const {
    return menuBar()->sizeHint().height();
}

void Form1::setCaption(std::string_view caption) {
    setWindowTitle(QString::fromUtf8(caption));
}

std::string Form1::programFolder() {
    return process::programFolder();
}

Form2& Form1::form2(ImgMod& filterState) {
    if (!form2_) {
        form2_ = new Form2(filterState, this);
        connect(form2_, &Form2::closedThroughTitleBar, this, &Form1::discardForm2);
    }
    return *form2_;
}

// The dialog is inside its own close handler here, and perhaps inside its modal show: it goes
// once control is back in the event loop, and the next use makes a new one.
void Form1::discardForm2() {
    form2_->deleteLater();
    form2_ = nullptr;
}

CustomFilterModel& Form1::customFilterModel(ImgMod& filterState) {
    return form2(filterState).model();
}

void Form1::showCustomFilterDialog(ImgMod& filterState) {
    form2(filterState).exec();
}

// Formats the core's loader does not read (TIFF, WebP, ...) open through Qt's readers, as they
// did before it; when Qt cannot read the file either, the loader's refusal says what it is.
codecs::DecodeResult Form1::readUnrecognised(const std::string& path, const LoadOptions& options,
                                             PixelBuffer& picture, codecs::DecodeResult refusal) {
    codecs::DecodeResult read = readWithQt(path, options.limits, picture);
    return read.status == codecs::DecodeStatus::Failed ? refusal : read;
}

}  // namespace imageproc
