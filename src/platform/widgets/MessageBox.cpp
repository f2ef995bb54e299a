#include "platform/widgets/MessageBox.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QString>

#include "platform/widgets/WindowChrome.h"

namespace imageproc {

namespace {

// A box sizes itself to its text, and leaves its title only a little more than the title's own
// width, which a window manager's title bar cuts short once it has drawn its buttons beside it.
// A spacer across the box's grid keeps it wide enough for the whole title.
void keepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QMargins margins = grid->contentsMargins();
    const int width = widthForTitle(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void MsgBox(QWidget* parent, std::string_view text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kApplicationTitle),
                    QString::fromUtf8(text), QMessageBox::Ok, parent);
    // Selectable, so that a user can copy an error's description or a time.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    keepTitleWhole(box);
    box.exec();
}

}  // namespace imageproc
