#pragma once

#include <QMainWindow>

#include "commands/Host.h"
#include "filters/Outcome.h"
#include "platform/CommonDialog.h"
#include "platform/widgets/EventPump.h"
#include "platform/widgets/FileDialog.h"

class QAction;
class QMenu;

namespace imageproc {

class Form2;
class Form3;
class PictureBox;
struct Session;

// The main window: Picture1, the File and Process Image menus, and CommonDialog1. Each menu
// handler hands its command the window as host.
class Form1 : public QMainWindow, public Host {
    Q_OBJECT

public:
    explicit Form1(Session& session);
    ~Form1() override;

    PictureBox* Picture1;
    QMenu* FileMenu;
    QAction* FileOpen;
    QAction* FileSave;
    QAction* FileExit;
    QMenu* ProcessMenu;
    QAction* ProcessSmooth;
    QAction* ProcessSharpen;
    QAction* ProcessEmboss;
    QAction* ProcessDiffuse;
    QAction* ProcessPixelize;
    QAction* ProcessSolarize;
    QAction* ProcessCustom;

    // Open Image of the file, as if it had been chosen in the dialog; a relative path is taken
    // from the current folder. This is how a file named on the command line or dropped onto the
    // window is opened.
    Outcome openFile(const QString& path);

    // The smallest size the window takes: both menu titles on one line above one row of the
    // client area.
    QSize floorSize() const;

    // The progress window, or null before its first use.
    Form3* progressWindow() const { return form3_; }

    // The custom filter dialog, or null before its first use and after a close through its
    // title bar.
    Form2* customFilterWindow() const { return form2_; }

    // Host
    PersistentImage& picture() override;
    void refreshPicture() override;
    void showProgress(std::string_view caption) override;
    void setProgress(float value) override;
    void hideProgress() override;
    void pumpEvents() override;
    double timer() override;
    void message(std::string_view text) override;
    CommonDialog& commonDialog() override { return CommonDialog1; }
    void repaintWindow() override;
    void fitWindowToPicture() override;
    void setCaption(std::string_view caption) override;
    std::string programFolder() override;
    CustomFilterModel& customFilterModel(ImgMod& filterState) override;
    void showCustomFilterDialog(ImgMod& filterState) override;
    codecs::DecodeResult readUnrecognised(const std::string& path, const LoadOptions& options,
                                          PixelBuffer& picture,
                                          codecs::DecodeResult refusal) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FileOpen_Click();
    void FileSave_Click();
    void FileExit_Click();
    void ProcessSmooth_Click();
    void ProcessSharpen_Click();
    void ProcessEmboss_Click();
    void ProcessDiffuse_Click();
    void ProcessPixelize_Click();
    void ProcessSolarize_Click();
    void ProcessCustom_Click();

    void createMenus();
    static QString droppedFile(const QDropEvent& event);
    int menuBarHeight() const;
    Form3& form3();
    Form2& form2(ImgMod& filterState);
    void discardForm2();

    Session& session_;
    FileDialog fileDialog_{this};
    CommonDialog CommonDialog1{fileDialog_};
    PacedEventPump pump_;
    Form3* form3_ = nullptr;  // owned by this window once created
    Form2* form2_ = nullptr;  // likewise, until a close through its title bar discards it
};

}  // namespace imageproc
