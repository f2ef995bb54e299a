#include "platform/widgets/MessageBox.h"

#include <QMessageBox>
#include <QString>

namespace imageproc {

void MsgBox(QWidget* parent, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle),
                    QString::fromUtf8(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace imageproc
