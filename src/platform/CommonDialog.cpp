#include "platform/CommonDialog.h"

#include <QFileInfo>
#include <QString>

#include "platform/Failure.h"

namespace imageproc {

void CommonDialog::setAction(int action) {
    if (action == 1) show(FileDialogBackend::Kind::Open);
    if (action == 2) show(FileDialogBackend::Kind::Save);
}

void CommonDialog::show(FileDialogBackend::Kind kind) {
    const std::string chosen = backend_->choose(*this, kind);
    cancelled_ = chosen.empty();
    if (cancelled_) {
        if (CancelError) throw Failure("Cancel was selected.");
        return;
    }
    takeChoice(chosen);
}

void CommonDialog::takeChoice(const std::string& path) {
    cancelled_ = false;
    FileName = path;
    fileTitle_ = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

QStringList CommonDialog::nameFilters() const {
    const QStringList parts = QString::fromStdString(Filter).split(u'|');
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

std::string CommonDialog::defaultSuffix() const {
    QString ext = QString::fromStdString(DefaultExt).trimmed();
    if (ext.startsWith(u'*')) ext.remove(0, 1);
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    if (ext.contains(u'*') || ext.contains(u'?')) return {};
    return ext.toLower().toStdString();
}

}  // namespace imageproc
