#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

class QFileDialog;
class QWidget;

namespace imageproc::testing {

// Answers the modal dialogs and message boxes that a test provokes, in order: a timer looks at
// the active modal widget and hands it to the next answer. An answer returns false while the
// widget is not yet ready for it (a folder still being listed, say); it is then asked again.
class ModalAnswers : public QObject {
public:
    using Answer = std::function<bool(QWidget* modal)>;

    struct MessageBoxSeen {
        QString title;
        QString text;
        QStringList buttons;
    };

    ModalAnswers();

    void then(Answer answer) { answers_.push_back(std::move(answer)); }

    // The file dialog: choose the path, or cancel.
    void chooseFile(const QString& path);
    void cancelFileDialog();
    // A message box: note it, and press the button with this text.
    void pressInMessageBox(const QString& button = QStringLiteral("OK"));

    // Types the name (a path, or a name in the dialog's folder) and confirms it, as a user would.
    static void typeAndAccept(QFileDialog* dialog, const QString& name);

    bool done() const { return answers_.empty(); }

    // Every message box answered, in order.
    std::vector<MessageBoxSeen> messageBoxes;

private:
    void look();

    std::deque<Answer> answers_;
    QTimer timer_;
    bool pending_ = false;
};

}  // namespace imageproc::testing
