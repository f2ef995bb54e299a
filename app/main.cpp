#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "commands/Session.h"
#include "windows/Form1.h"

namespace {

constexpr const char* kNoDisplay =
    "imageproc: no display to start on; start it from a desktop session, or under xvfb-run\n";

bool displayNamed() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Without a display Qt prints a screenful of plug-in warnings and aborts; the user gets one
// line instead. What Qt says while it starts is held back and passed on once it has started.
QtMessageHandler qtHandler = nullptr;
QStringList startMessages;

void startingHandler(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
    startMessages << text;
}

void started() {
    qInstallMessageHandler(qtHandler);
    for (const QString& text : startMessages)
        qWarning("%s", qPrintable(text));
    startMessages.clear();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!displayNamed()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    qtHandler = qInstallMessageHandler(startingHandler);
    QApplication app(argc, argv);
    started();
    QApplication::setApplicationName(QStringLiteral("Image Processing"));
    auto session = std::make_unique<imageproc::Session>();
    imageproc::Form1 form(*session);
    form.show();
    return QApplication::exec();
}
