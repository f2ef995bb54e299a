#pragma once

#include <string>

namespace imageproc {

class CommonDialog;

// Who actually asks the user: a real file dialog in the desktop program, answers given in
// advance in the batch front end and the tests.
class FileDialogBackend {
public:
    enum class Kind { Open, Save };
    virtual ~FileDialogBackend() = default;
    // The full path chosen, or an empty text when the user cancelled.
    virtual std::string choose(const CommonDialog& dialog, Kind kind) = 0;
};

// The file dialog control: its properties keep their values from one use to the next.
class CommonDialog {
public:
    explicit CommonDialog(FileDialogBackend& backend) : backend_(&backend) {}

    std::string InitDir;
    std::string FileName;
    std::string Filter;      // "description|pattern;pattern|description|pattern..."
    std::string DefaultExt;  // "*.BMP", "BMP" or ".bmp": the extension for a name typed without one

    // The chosen file's name without its folder.
    const std::string& FileTitle() const { return fileTitle_; }

    // Action 1 shows the Open dialog, Action 2 the Save dialog; both wait for the user.
    void setAction(int action);
    void ShowOpen() { show(FileDialogBackend::Kind::Open); }
    void ShowSave() { show(FileDialogBackend::Kind::Save); }

    // Takes the path as if it had been chosen in an Open dialog: FileName and FileTitle.
    void takeChoice(const std::string& path);

    // Whether the user cancelled the last dialog shown: how every command reads a cancel. A
    // cancel leaves FileName as it was.
    bool Cancelled() const { return cancelled_; }

    // DefaultExt without its "*." and in lower case ("bmp"), or empty.
    std::string defaultSuffix() const;

private:
    void show(FileDialogBackend::Kind kind);

    FileDialogBackend* backend_;
    std::string fileTitle_;
    bool cancelled_ = false;
};

}  // namespace imageproc
