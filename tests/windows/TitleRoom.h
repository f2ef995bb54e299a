#pragma once

class QWidget;

namespace imageproc::testing {

// Whether the window is wide enough for a window manager's title bar to show its whole title:
// the title in a bold face a point larger than the window's own, and beside it the window's icon
// and three buttons, each about as wide as a title bar is high.
bool titleFits(const QWidget& window);

}  // namespace imageproc::testing
