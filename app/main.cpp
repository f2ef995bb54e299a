#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "commands/Session.h"
#include "windows/Form1.h"

namespace {

// Qt prints a screenful of plugin warnings before it gives up without a display; say it once.
bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!displayAvailable()) {
        std::fputs(
            "imageproc: no display available (DISPLAY is not set); start it from a desktop "
            "session, or under xvfb-run\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Image Processing"));
    auto session = std::make_unique<imageproc::Session>();
    imageproc::Form1 form(*session);
    form.show();
    return QApplication::exec();
}
