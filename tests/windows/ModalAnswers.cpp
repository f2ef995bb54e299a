#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace imageproc::testing {

ModalAnswers::ModalAnswers() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswers::look);
    timer_.start();
}

// The answer runs from a posted call, not from the timer's own slot: Qt does not deliver a timer
// again while its slot runs, and an answer may open the next modal loop (a dialog that asks
// before it closes), in which the timer must go on looking.
void ModalAnswers::look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (pending_ || !modal || answers_.empty() || !modal->isVisible()) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, target = QPointer<QWidget>(modal)] {
            pending_ = false;
            if (!target || answers_.empty()) return;
            Answer answer = std::move(answers_.front());
            answers_.pop_front();
            if (!answer(target)) answers_.push_front(std::move(answer));
        },
        Qt::QueuedConnection);
}

void ModalAnswers::typeAndAccept(QFileDialog* dialog, const QString& name) {
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    QMetaObject::invokeMethod(dialog, "accept");
}

void ModalAnswers::chooseFile(const QString& path) {
    then([path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        typeAndAccept(dialog, path);
        return true;
    });
}

void ModalAnswers::cancelFileDialog() {
    then([](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return false;
        dialog->reject();
        return true;
    });
}

void ModalAnswers::pressInMessageBox(const QString& button) {
    then([this, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        MessageBoxSeen seen{box->windowTitle(), box->text(), {}};
        QAbstractButton* press = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text().remove(u'&');
            if (b->text().remove(u'&') == button) press = b;
        }
        messageBoxes.push_back(seen);
        if (press) press->click();
        return true;
    });
}

}  // namespace imageproc::testing
