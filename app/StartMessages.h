#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace imageproc::app {

// What Qt says while its GUI starts. Without a display Qt prints a screenful of plug-in warnings
// and aborts; the user gets one line instead. Everything else Qt says meanwhile is held back and
// passed on once it has started. One at a time: Qt's message handler is one for the process.
class StartMessages {
public:
    // Whether the environment names a display to start on.
    static bool displayNamed();
    // Says that there is none; returns the exit status for it.
    static int noDisplay();
    // Says that the display named could not be reached; returns the exit status for it.
    static int displayUnreachable();

    StartMessages();  // holds back Qt's messages from here on
    ~StartMessages();
    StartMessages(const StartMessages&) = delete;
    StartMessages& operator=(const StartMessages&) = delete;

    // Qt has started: its own handler is back, and what was held back is passed on to it.
    void started();

private:
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text);

    static StartMessages* holding_;  // the instance whose handler is installed, if any
    QtMessageHandler previous_;
    QStringList held_;
};

}  // namespace imageproc::app
