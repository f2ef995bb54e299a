#include "windows/Form1.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "commands/Commands.h"
#include "commands/CustomFilter.h"
#include "commands/Layout.h"
#include "platform/Runtime.h"
#include "platform/widgets/MessageBox.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/ProgressBar.h"
#include "platform/widgets/QtPictureReader.h"
#include "windows/Form2.h"
#include "windows/Form3.h"

namespace imageproc {

Form1::Form1(Session& session)
    : QMainWindow(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint),
      session_(session) {
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    auto* client = new QWidget(this);
    client->setObjectName("client");
    setCentralWidget(client);
    Picture1 = new PictureBox(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight, client);
    Picture1->setObjectName("Picture1");
    Picture1->move(0, 0);
    createMenus();
    resize(layout::kForm1ClientWidth, layout::kForm1ClientHeight + menuBarHeight());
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
    runtime::endProgram();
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
    runtime::endProgram();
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
    window.setWindowTitle(QString::fromUtf8(caption));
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
    return runtime::Timer();
}

void Form1::message(std::string_view text) {
    MsgBox(this, text);
}

void Form1::repaintWindow() {
    Picture1->fitToImage();
    repaint();
}

// The window manager draws the frame, so the client area is what is fitted: the menu bar and
// the picture box, nothing beside or below them. (A menu bar too wide for the window shows an
// extension button rather than wrapping, so its height does not depend on the width.)
void Form1::fitWindowToPicture() {
    resize(Picture1->width(), menuBarHeight() + Picture1->height());
    repaint();
}

int Form1::menuBarHeight() const {
    return menuBar()->sizeHint().height();
}

void Form1::setCaption(std::string_view caption) {
    setWindowTitle(QString::fromUtf8(caption));
}

std::string Form1::programFolder() {
    return runtime::programFolder();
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

CustomFilterDialog& Form1::customFilterDialog(ImgMod& filterState) {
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
