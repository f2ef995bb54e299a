#pragma once

#include <QObject>

class QMenuBar;
class QWidget;

namespace imageproc {

// Opens a window's menu bar from the keyboard, as Linux desktops do: F10 opens its first menu;
// Alt pressed and released with nothing else in between puts the keyboard on the first menu's
// title (or, in a style without that Alt navigation, opens the menu); the menus' own keys do the
// rest (the arrows move, Down opens, Return chooses, Esc closes). The title the keyboard is on is
// drawn as an open menu's is (MenuBarStyle). The menus gain no shortcut and their captions no
// mnemonic, so what they show and what a screen reader reads stays their exact text.
class MenuKeys : public QObject {
public:
    MenuKeys(QWidget& window, QMenuBar& menuBar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inWindow(QObject* watched) const;
    void openFirstMenu();

    QWidget& window_;
    QMenuBar& menuBar_;
    bool altAlone_ = false;  // Alt is down, and nothing else has happened since it went down
};

}  // namespace imageproc
