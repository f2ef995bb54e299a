#include "platform/widgets/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/widgets/ScreenPlacement.h"

namespace imageproc {

QStringList nameFilters(const CommonDialog& dialog) {
    const QStringList parts = QString::fromStdString(dialog.Filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == u"*.*" ? QStringLiteral("*") : trimmed);
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.join(u' '));
    }
    return filters;
}

std::string FileDialog::choose(const CommonDialog& dialog, Kind kind) {
    QFileDialog box(parent_,
                    kind == Kind::Open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    box.setOption(QFileDialog::DontUseNativeDialog);
    if (parent_) showOver(box, *parent_);
    box.setAcceptMode(kind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(kind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = nameFilters(dialog);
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
