#include "platform/widgets/ScreenPlacement.h"

#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace imageproc {

namespace {

// One axis: the start that keeps [start, start + length) inside [low, low + room), or low when
// it cannot.
int placedOn(int start, int length, int low, int room) {
    return std::max(low, std::min(start, low + room - length));
}

QRect availableArea(const QWidget& window) {
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame's margins: those the window manager gave the window, or, before it has framed the
// window, those of the window it will look like.
QMargins frameMargins(const QWidget& window, const QWidget* like = nullptr) {
    const QWindow* handle = window.windowHandle();
    if (handle && handle->isExposed()) return handle->frameMargins();
    if (like && like->windowHandle()) return like->windowHandle()->frameMargins();
    return {};
}

// Puts the window's frame at the place, with the window inside it of the size. The window is
// placed by its own corner, which the window manager keeps where it is asked to be: a move()
// would place the frame, which a window not yet framed does not have.
void setFrameAt(QWidget& window, QPoint place, const QMargins& margins, QSize size) {
    window.setGeometry(QRect(place + QPoint(margins.left(), margins.top()), size));
}

// Moves the dialog over its owner as it is being shown, before it reaches the screen, so that
// the dialog's own placement (which then keeps away) and the window manager's have nothing left
// to choose.
class ShowOver : public QObject {
public:
    ShowOver(QDialog& dialog, QWidget& owner) : QObject(&dialog), dialog_(dialog), owner_(owner) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) place();
        return false;
    }

private:
    void place() {
        const QMargins margins = frameMargins(dialog_, &owner_);
        const QRect ownerFrame = owner_.window()->frameGeometry();
        QRect frame(QPoint(), dialog_.size().grownBy(margins));
        frame.moveCenter(ownerFrame.center());
        const QRect area = availableArea(*owner_.window());
        const QPoint placed = area.isEmpty() ? frame.topLeft() : placedWithin(frame, area);
        setFrameAt(dialog_, placed, margins, dialog_.size());
    }

    QDialog& dialog_;
    QWidget& owner_;
};

void moveOntoScreen(QWidget& window, QSize size) {
    const QRect area = availableArea(window);
    if (area.isEmpty()) return;
    const QMargins margins = frameMargins(window);
    const QRect frame(window.pos(), size.grownBy(margins));
    const QPoint placed = placedWithin(frame, area);
    if (placed != frame.topLeft()) setFrameAt(window, placed, margins, size);
}

// A window shown a moment ago may not be framed yet: its frame is only known once the window
// manager has framed it and it is on the screen. Until then a move would put the frame's title
// bar above the area; the window is moved once it is exposed, one time.
class OnceFramed : public QObject {
public:
    OnceFramed(QWindow& handle, QWidget& window, QSize size)
        : QObject(&handle), window_(window), size_(size) {
        handle.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && handle && handle->isExposed()) {
            handle->removeEventFilter(this);
            deleteLater();
            moveOntoScreen(window_, size_);
        }
        return false;
    }

private:
    QWidget& window_;
    QSize size_;
};

}  // namespace

QPoint placedWithin(const QRect& frame, const QRect& area) {
    return {placedOn(frame.x(), frame.width(), area.x(), area.width()),
            placedOn(frame.y(), frame.height(), area.y(), area.height())};
}

void keepOnScreen(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (handle && !handle->isExposed()) {
        delete handle->findChild<OnceFramed*>();
        new OnceFramed(*handle, window, window.size());
        return;
    }
    moveOntoScreen(window, window.size());
}

void showOver(QDialog& dialog, QWidget& owner) {
    new ShowOver(dialog, owner);
}

}  // namespace imageproc
