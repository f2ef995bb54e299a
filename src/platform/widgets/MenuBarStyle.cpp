#include "platform/widgets/MenuBarStyle.h"

#include <QStyleOptionMenuItem>
#include <QWidget>

namespace imageproc {

// A menu bar has the focus only while the keyboard is on it: a pointer resting on an item gives
// it no focus, and keeps the style's own look.
void MenuBarStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() &&
        item->state.testFlag(State_Selected) && !item->state.testFlag(State_Sunken)) {
        QStyleOptionMenuItem active(*item);
        active.state |= State_Sunken;
        QProxyStyle::drawControl(element, &active, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace imageproc
