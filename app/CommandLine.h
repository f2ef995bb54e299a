#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace imageproc {

class Form1;

namespace app {

// What imageproc was asked on its command line: a picture to open, or an answer that needs no
// display (-h or --help, --version, a usage error). Qt's own options (-style, -platform, ...) are
// left to Qt.
class CommandLine {
public:
    CommandLine(int argc, char** argv);

    // Whether the command line is answered without starting the program: --help and --version
    // on standard output, a usage error on standard error.
    bool answeredAlone() const { return answer_ != Answer::Start; }

    // Writes that answer and gives the exit status: 0, or 2 for a usage error.
    int answer() const;

    // Once the window is shown and the event loop runs: opens the first file named, as Open
    // Image would after its dialog; the others are named on standard error as ignored.
    void openIn(Form1& form) const;

private:
    enum class Answer { Start, Help, Version, UsageError };

    Answer answer_ = Answer::Start;
    std::string error_;
    std::vector<std::string> files_;
};

}  // namespace app
}  // namespace imageproc
