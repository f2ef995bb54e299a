#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;
class QMenuBar;

namespace imageproc {

// The keyboard on a window's menu bar, one way throughout, as the desktops' own menus go: F10,
// or Alt pressed and released with nothing else in between, lights the first menu's title (and,
// pressed again, leaves the menus); Down or Return opens the lit title's menu with its first
// item active, Up with its last; Left and Right move between the titles, and between open menus
// with their first item active; Return chooses; Esc closes a menu the keyboard opened back to
// its lit title, and one the mouse opened altogether, so that the next Alt lights a title again.
// The lit title is drawn as an open menu's is (MenuBarStyle). In a style without a keyboard
// mode on the menu bar, F10 and a lone Alt open the first menu instead. The menus gain no
// shortcut and their captions no mnemonic, so what they show and what a screen reader reads
// stays their exact text.
class MenuKeys : public QObject {
public:
    MenuKeys(QWidget& window, QMenuBar& menuBar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inWindow(QObject* watched) const;
    bool inOurMenu(QObject* watched) const;
    bool barHasKeyboardMode() const;
    bool keyPressed(QObject* watched, const QKeyEvent& key);
    void toggleMenus();
    void lightFirstTitle();
    void leaveMenus();
    bool openWithLastItem();
    void leaveAfterEscape();

    QWidget& window_;
    QMenuBar& menuBar_;
    bool altAlone_ = false;     // Alt is down, and nothing else has happened since it went down
    bool mouseOpened_ = false;  // the open menu was opened with the mouse
    QPointer<QWidget> focusBefore_;  // where the focus was when a title was lit
};

}  // namespace imageproc
