#pragma once

#include <QObject>

class QMenuBar;
class QWidget;

namespace imageproc {

// Opens a window's menu bar from the keyboard, as Linux desktops do: F10, or Alt pressed and
// released with nothing else in between, opens its first menu; the menus' own keys do the rest
// (the arrows move, Return chooses, Esc closes). The menus gain no shortcut and their captions
// no mnemonic, so what they show and what a screen reader reads stays their exact text.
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
