#include "StartMessages.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/Process.h"

namespace imageproc::app {

namespace {
constexpr const char* kNoDisplay =
    "imageproc: no display to start on; start it from a desktop session, or under xvfb-run\n";

const char* named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? value : nullptr;
}

// The display Qt will have tried: Wayland's where the platform asked for is Wayland, else X's.
const char* displayTried() {
    const char* platform = named("QT_QPA_PLATFORM");
    const bool wayland = platform && std::string_view(platform).starts_with("wayland");
    const char* x11 = named("DISPLAY");
    const char* waylandDisplay = named("WAYLAND_DISPLAY");
    if (wayland) return waylandDisplay;
    return x11 ? x11 : waylandDisplay;
}
}  // namespace

StartMessages* StartMessages::holding_ = nullptr;

bool StartMessages::displayNamed() {
    return named("QT_QPA_PLATFORM") || named("DISPLAY") || named("WAYLAND_DISPLAY");
}

int StartMessages::noDisplay() {
    std::fputs(kNoDisplay, stderr);
    return 1;
}

int StartMessages::displayUnreachable() {
    const char* display = displayTried();
    if (!display) return noDisplay();
    std::fprintf(stderr, "imageproc: cannot connect to the display %s\n", display);
    return 1;
}

StartMessages::StartMessages() : previous_(qInstallMessageHandler(hold)) {
    holding_ = this;
}

StartMessages::~StartMessages() {
    if (holding_ == this) started();
}

// A fatal message while Qt starts is its platform plug-in giving up: the display named cannot
// be reached (not running, not ours to use, or refusing connections for the moment).
void StartMessages::hold(QtMsgType type, const QMessageLogContext& /*context*/,
                         const QString& text) {
    if (type == QtFatalMsg) process::endProgram(displayUnreachable());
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
