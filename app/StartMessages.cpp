#include "StartMessages.h"

#include <cstdio>
#include <cstdlib>

namespace imageproc::app {

namespace {
constexpr const char* kNoDisplay =
    "imageproc: no display to start on; start it from a desktop session, or under xvfb-run\n";
}

StartMessages* StartMessages::holding_ = nullptr;

bool StartMessages::displayNamed() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int StartMessages::noDisplay() {
    std::fputs(kNoDisplay, stderr);
    return 1;
}

StartMessages::StartMessages() : previous_(qInstallMessageHandler(hold)) {
    holding_ = this;
}

StartMessages::~StartMessages() {
    if (holding_ == this) started();
}

// A fatal message while Qt starts is its platform plug-in giving up: the display named cannot
// be reached.
void StartMessages::hold(QtMsgType type, const QMessageLogContext& /*context*/,
                         const QString& text) {
    if (type == QtFatalMsg) std::_Exit(noDisplay());
    if (holding_) holding_->held_ << text;
}

void StartMessages::started() {
    qInstallMessageHandler(previous_);
    holding_ = nullptr;
    for (const QString& text : held_)
        qWarning("%s", qPrintable(text));
    held_.clear();
}

}  // namespace imageproc::app
