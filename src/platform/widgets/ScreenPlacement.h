#pragma once

#include <QPoint>
#include <QRect>

class QDialog;
class QWidget;

namespace imageproc {

// Where a window whose frame is `frame` lies on `area`, moved as little as possible. A window
// wider or higher than the area keeps its left or top edge on the area's, so that its title bar
// and menus stay within reach.
QPoint placedWithin(const QRect& frame, const QRect& area);

// Moves a top-level window, if its frame reaches beyond its screen's available area (the screen
// less panels and docks), just far enough to lie on it; its size stays as it is. A window shown
// but not yet on the screen is moved once it is, when its frame is known.
void keepOnScreen(QWidget& window);

// Has the dialog, each time it is shown, come up centred over the owner's window and on the
// owner's screen, whatever the window manager's own placement would be.
void showOver(QDialog& dialog, QWidget& owner);

}  // namespace imageproc
