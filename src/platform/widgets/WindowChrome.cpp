#include "platform/widgets/WindowChrome.h"

#include <QDialog>
#include <QFontMetrics>
#include <QIcon>

namespace imageproc {

namespace {
// Beside the title: the window's icon and the close, minimise and maximise buttons that a window
// manager may draw whatever the window asks, each about as wide as the title bar is high, and
// the margins around them.
constexpr int kTitleBarFurniture = 4 * 24 + 24;
}  // namespace

QIcon programIcon() {
    return QIcon(QStringLiteral(":/imageproc.svg"));
}

void useDialogChrome(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.setFixedSize(dialog.size());
}

int widthForTitle(const QWidget& window) {
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + kTitleBarFurniture;
}

}  // namespace imageproc
