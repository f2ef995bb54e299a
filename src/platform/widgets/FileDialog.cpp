#include "platform/widgets/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace imageproc {

std::string FileDialog::choose(const CommonDialog& dialog, Kind kind) {
    QFileDialog box(parent_,
                    kind == Kind::Open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(kind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = dialog.nameFilters();
    if (!filters.isEmpty()) box.setNameFilters(filters);
    box.setDefaultSuffix(QString::fromStdString(dialog.defaultSuffix()));

    const QFileInfo proposed(QString::fromStdString(dialog.FileName));
    if (!dialog.FileName.empty() && proposed.isAbsolute()) {
        box.setDirectory(proposed.absolutePath());
        box.selectFile(proposed.fileName());
    } else {
        if (!dialog.InitDir.empty()) box.setDirectory(QString::fromStdString(dialog.InitDir));
        if (!dialog.FileName.empty()) box.selectFile(QString::fromStdString(dialog.FileName));
    }
    if (box.exec() != QDialog::Accepted) return {};
    const QStringList chosen = box.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

}  // namespace imageproc
