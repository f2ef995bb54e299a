#include "windows/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

#include "platform/widgets/MenuBarStyle.h"

namespace imageproc {

// The keys come to whichever of the window's widgets has the focus, or to the window itself, so
// the filter watches the whole application and keeps to the events of this window.
MenuKeys::MenuKeys(QWidget& window, QMenuBar& menuBar)
    : QObject(&window), window_(window), menuBar_(menuBar) {
    qApp->installEventFilter(this);
    auto* style = new MenuBarStyle;
    style->setParent(&menuBar);
    menuBar.setStyle(style);
    // A chosen item leaves the menus: the keyboard goes back where it was before a title was lit.
    connect(&menuBar, &QMenuBar::triggered, this, [this] {
        if (window_.focusWidget() == &menuBar_) leaveMenus();
    });
}

bool MenuKeys::inWindow(QObject* watched) const {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // A modal window's keys are its own (the custom filter dialog's); others wait behind it.
    const QWidget* modal = QApplication::activeModalWidget();
    return widget && widget->window() == &window_ && !QApplication::activePopupWidget() &&
           (!modal || modal == &window_);
}

// Whether the style lets the keyboard work on a lit title (the arrows, Return), as Qt's menu bar
// does only where the style asks for it.
bool MenuKeys::barHasKeyboardMode() const {
    return menuBar_.style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, &menuBar_);
}

// Whether the key goes to one of this window's menus, open.
bool MenuKeys::inOurMenu(QObject* watched) const {
    const QAction* title = menuBar_.activeAction();
    return qobject_cast<QMenu*>(watched) && QApplication::activePopupWidget() == watched && title &&
           title->menu() == watched;
}

// Each key event reaches the filter once for the platform window and then once for every widget
// it propagates to; only the widgets' count.
bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Qt's menu bar would take a lone Alt its own way, toggling a mode that a title lit
            // by F10 or left by the mouse is not in; here every lone Alt is taken alike.
            const auto* key = static_cast<QKeyEvent*>(event);
            return key->key() == Qt::Key_Alt && inWindow(watched);
        }
        case QEvent::KeyPress:
            return keyPressed(watched, *static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Alt || key->isAutoRepeat() || !altAlone_) break;
            altAlone_ = false;
            if (inWindow(watched) || inOurMenu(watched)) {
                toggleMenus();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            altAlone_ = false;
            if (watched == &menuBar_) mouseOpened_ = true;
            break;
        case QEvent::FocusOut:
        case QEvent::WindowDeactivate:
            altAlone_ = false;
            break;
        default:
            break;
    }
    return false;
}

bool MenuKeys::keyPressed(QObject* watched, const QKeyEvent& key) {
    if (key.key() == Qt::Key_Alt) {
        if (!key.isAutoRepeat()) altAlone_ = (key.modifiers() & ~Qt::AltModifier) == 0;
        return false;
    }
    altAlone_ = false;
    if (key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier &&
        (inWindow(watched) || inOurMenu(watched))) {
        toggleMenus();
        return true;
    }
    if (key.key() == Qt::Key_Up && watched == &menuBar_ && inWindow(watched))
        return openWithLastItem();
    if (key.key() == Qt::Key_Escape &&
        (watched == &menuBar_ || (inOurMenu(watched) && mouseOpened_)))
        leaveAfterEscape();
    return false;
}

// F10 and a lone Alt light the first title; pressed while a title is lit or a menu is open, they
// leave the menus.
void MenuKeys::toggleMenus() {
    mouseOpened_ = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->hide();
        leaveMenus();
    } else if (menuBar_.hasFocus() && menuBar_.activeAction()) {
        leaveMenus();
    } else {
        lightFirstTitle();
    }
}

// The bar takes the keyboard, and its first title is lit as a pointer resting on it would light
// it, which opens nothing: Qt has no call that lights a title without opening its menu. Where the
// style gives a lit title no keys, the first menu is opened instead.
void MenuKeys::lightFirstTitle() {
    const QList<QAction*> menus = menuBar_.actions();
    if (menus.isEmpty()) return;
    if (!barHasKeyboardMode()) {
        menuBar_.setActiveAction(menus.first());
        return;
    }
    focusBefore_ = QApplication::focusWidget();
    menuBar_.setFocus(Qt::MenuBarFocusReason);
    const QPoint at = menuBar_.actionGeometry(menus.first()).center();
    QMouseEvent rest(QEvent::MouseMove, at, menuBar_.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&menuBar_, &rest);
}

// The focus goes back where it was; the bar, losing it, lights nothing.
void MenuKeys::leaveMenus() {
    if (focusBefore_ && focusBefore_ != &menuBar_) {
        focusBefore_->setFocus(Qt::MenuBarFocusReason);
    } else {
        menuBar_.clearFocus();
    }
    focusBefore_ = nullptr;
}

// Up on a lit title opens its menu from the bottom, as Down does from the top.
bool MenuKeys::openWithLastItem() {
    QAction* title = menuBar_.activeAction();
    QMenu* menu = title ? title->menu() : nullptr;
    if (!menu || !barHasKeyboardMode()) return false;
    QAction* last = nullptr;
    for (QAction* item : menu->actions()) {
        if (!item->isSeparator() && item->isVisible() && item->isEnabled()) last = item;
    }
    menuBar_.setActiveAction(title);
    if (last) menu->setActiveAction(last);
    return true;
}

// Esc on a lit title leaves the menus. Qt takes Esc in a menu back to its lit title, whoever
// opened it; one the mouse opened is left altogether, as a pointer user expects. Both once Qt has
// handled the key: the bar is left only if nothing is lit or open on it then.
void MenuKeys::leaveAfterEscape() {
    const bool altogether = mouseOpened_;
    mouseOpened_ = false;
    QTimer::singleShot(0, this, [this, altogether] {
        if (QApplication::activePopupWidget() || !menuBar_.hasFocus()) return;
        if (altogether || !menuBar_.activeAction()) leaveMenus();
    });
}

}  // namespace imageproc
