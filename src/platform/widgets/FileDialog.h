#pragma once

#include "platform/CommonDialog.h"

class QWidget;

namespace imageproc {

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
