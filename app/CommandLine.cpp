#include "CommandLine.h"

#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>

#include "imageproc/Version.h"
#include "windows/Form1.h"

namespace imageproc::app {

namespace {

constexpr const char* kUsage =
    "Usage: imageproc [FILE]\n"
    "Starts the image filter tool. With FILE, a picture (GIF, BMP, JPEG or PNG, at\n"
    "most 800 x 800 pixels), the program opens it as File, Open Image does once the file\n"
    "is chosen; further files are ignored.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Qt's own options, such as -style NAME or -platform NAME, are passed to Qt.\n";

// Qt's options that take the next argument as their value, and those that stand alone, as
// QApplication reads them (with one dash; "-style=NAME" is read too).
constexpr std::array<std::string_view, 13> kQtOptionsWithValue = {
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-name",          "-style",
    "-stylesheet"};
constexpr std::array<std::string_view, 5> kQtFlags = {"-reverse", "-widgetcount", "-sync",
                                                      "-nograb", "-dograb"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view arg) {
    return std::find(names.begin(), names.end(), arg) != names.end();
}

bool qtOptionWithEquals(std::string_view arg) {
    return arg.starts_with("-style=") || arg.starts_with("-stylesheet=") ||
           arg.starts_with("-qmljsdebugger=");
}

}  // namespace

CommandLine::CommandLine(int argc, char** argv) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options || arg == "-" || !arg.starts_with("-")) {
            files_.emplace_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "-h") {
            answer_ = Answer::Help;
            return;
        } else if (arg == "--version") {
            answer_ = Answer::Version;
            return;
        } else if (among(kQtOptionsWithValue, arg)) {
            ++i;
        } else if (!among(kQtFlags, arg) && !qtOptionWithEquals(arg)) {
            answer_ = Answer::UsageError;
            error_ = "unrecognized option '" + std::string(arg) + "'";
            return;
        }
    }
}

int CommandLine::answer() const {
    switch (answer_) {
        case Answer::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case Answer::Version:
            std::printf("imageproc %s\n%s", kVersion, kLicenceNotice);
            return 0;
        case Answer::UsageError:
            std::fprintf(stderr, "imageproc: %s\nTry 'imageproc --help' for more information.\n",
                         error_.c_str());
            return 2;
        case Answer::Start:
            break;
    }
    return 0;
}

void CommandLine::openIn(Form1& form) const {
    if (files_.empty()) return;
    if (files_.size() > 1) {
        std::string ignored;
        for (std::size_t i = 1; i < files_.size(); ++i)
            ignored += " '" + files_[i] + "'";
        std::fprintf(stderr, "imageproc: one picture at a time; ignoring%s\n", ignored.c_str());
    }
    const QString path = QString::fromLocal8Bit(files_.front());
    QTimer::singleShot(0, &form, [&form, path] { form.openFile(path); });
}

}  // namespace imageproc::app
