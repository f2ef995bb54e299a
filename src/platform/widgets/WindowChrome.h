#pragma once

class QDialog;
class QIcon;
class QWidget;

namespace imageproc {

// The program's own icon (data/imageproc.svg, built into the program), which its windows carry
// instead of the toolkit's. Null where Qt has no SVG reader.
QIcon programIcon();

// The flags of a dialog as desktops show one: the dialog type, a title bar with a close button,
// and neither a minimise nor a maximise button (a dialog that hid itself would leave its modal
// owner unusable), fixed at the size it has now, so that no window manager offers to resize or
// maximise it.
void useDialogChrome(QDialog& dialog);

// The width a window needs for a title bar that shows its whole title: the title in the bold
// face window managers use, and room beside it for the frame's icon and buttons.
int widthForTitle(const QWidget& window);

}  // namespace imageproc
