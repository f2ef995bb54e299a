#pragma once

#include <QStringList>

#include "platform/CommonDialog.h"

class QWidget;

namespace imageproc {

// The dialog's Filter as name filters for a Qt file dialog: "Images (*.GIF *.BMP *.JPG)", with
// "*.*" becoming "*" so that "All Files" lists names without a dot too.
QStringList nameFilters(const CommonDialog& dialog);

// Asks with Qt's own file dialog, the same on every desktop: it matches patterns without regard
// to case, asks before a Save replaces a file, and adds the default extension to a name typed
// without one.
class FileDialog : public FileDialogBackend {
public:
    explicit FileDialog(QWidget* parent) : parent_(parent) {}
    std::string choose(const CommonDialog& dialog, Kind kind) override;

private:
    QWidget* parent_;
};

}  // namespace imageproc
