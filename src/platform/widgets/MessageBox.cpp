#include "platform/widgets/MessageBox.h"

#include <QMessageBox>
#include <QString>

namespace imageproc {

void MsgBox(QWidget* parent, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle),
                    QString::fromUtf8(text), QMessageBox::Ok, parent);
    // Selectable, so that a user can copy an error's description or a time.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

}  // namespace imageproc
