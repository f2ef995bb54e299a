/*
 * Estimates the room a title needs from font metrics alone, without asking the window manager, and
 * logs both widths when the window is too narrow.
 */
#include "TitleRoom.h"

#include <QFontMetrics>
#include <QWidget>

namespace imageproc::testing {

bool titleFits(const QWidget& window) {
    constexpr int kTitleBarHeight = 24;
    QFont bold = window.font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    // The reserve is 4 * 24 = 96 pixels, so a window 227 wide leaves 131 for the text.
    const int needed =
        QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 4 * kTitleBarHeight;
    if (window.width() >= needed) return true;
    qWarning("the window \"%s\" is %d pixels wide, its title needs %d",
             qPrintable(window.windowTitle()), window.width(), needed);
    return false;
}

}  // namespace imageproc::testing
