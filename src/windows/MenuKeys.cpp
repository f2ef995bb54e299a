#include "windows/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyle>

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
}

bool MenuKeys::inWindow(QObject* watched) const {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // A modal window's keys are its own (the custom filter dialog's); others wait behind it.
    const QWidget* modal = QApplication::activeModalWidget();
    return widget && widget->window() == &window_ && !QApplication::activePopupWidget() &&
           (!modal || modal == &window_);
}

// Each key event reaches the filter once for the platform window and then once for every widget
// it propagates to; only the widgets' count.
bool MenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Alt) {
                if (!key->isAutoRepeat()) altAlone_ = (key->modifiers() & ~Qt::AltModifier) == 0;
                break;
            }
            altAlone_ = false;
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier &&
                inWindow(watched)) {
                openFirstMenu();
                return true;
            }
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Alt || key->isAutoRepeat() || !altAlone_) break;
            altAlone_ = false;
            // A style with an Alt navigation of its own keeps it.
            if (inWindow(watched) && !menuBar_.style()->styleHint(
                                         QStyle::SH_MenuBar_AltKeyNavigation, nullptr, &menuBar_)) {
                openFirstMenu();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::FocusOut:
        case QEvent::WindowDeactivate:
            altAlone_ = false;
            break;
        default:
            break;
    }
    return false;
}

void MenuKeys::openFirstMenu() {
    const QList<QAction*> menus = menuBar_.actions();
    if (!menus.isEmpty()) menuBar_.setActiveAction(menus.first());
}

}  // namespace imageproc
