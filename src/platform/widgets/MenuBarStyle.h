#pragma once

#include <QProxyStyle>

namespace imageproc {

// The application's style for a menu bar, except that the item the keyboard is on (after a lone
// Alt, and Left or Right from there) is drawn as the item of an open menu is. Some styles,
// Fusion among them, draw that item as plain text, so nothing shows which menu Down would open.
class MenuBarStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace imageproc
