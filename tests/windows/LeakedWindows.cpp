#include "LeakedWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace imageproc::testing {

QStringList closeLeakedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A window owned by another leaked one goes with its owner: follow each through a guard.
    QList<QPointer<QWidget>> leaked;
    for (QWidget* window : QApplication::topLevelWidgets())
        leaked << window;
    QStringList names;
    for (const QPointer<QWidget>& window : leaked) {
        if (!window) continue;
        names << QString::fromLatin1(window->metaObject()->className()) + u' ' +
                     window->objectName();
        delete window.data();
    }
    return names;
}

}  // namespace imageproc::testing
