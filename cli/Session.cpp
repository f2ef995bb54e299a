#include "cli/Session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <ostream>

#include "cli/CliHost.h"
#include "cli/Report.h"
#include "cli/Save.h"
#include "commands/Commands.h"
#include "commands/CustomFilter.h"
#include "commands/Session.h"
#include "platform/NotEnoughMemory.h"

namespace imageproc::cli {

namespace {

// Whether output names the input's own file, by any name or link: writing it would destroy the
// picture before a later run could read it again. Standard output counts when it is that file.
bool isSameFile(const std::string& input, const std::string& output) {
    struct stat in {};
    struct stat out {};
    if (::stat(input.c_str(), &in) != 0 || !S_ISREG(in.st_mode)) return false;
    const int found =
        output == kStandardStream ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out);
    return found == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

std::string outputName(const std::string& output) {
    return output == kStandardStream ? std::string(kStandardOutputName) : output;
}

class Run {
public:
    Run(Worker& worker, const std::vector<Step>& steps, std::ostream& lines,
        const SessionOptions& options, const std::string& name)
        : host_(worker.host()),
          session_(worker.session()),
          steps_(steps),
          lines_(lines),
          options_(options),
          name_(name) {}

    Ending run(const std::string& input, const std::string& output);

private:
    bool runStep(const Step& step);

    CliHost& host_;
    Session& session_;
    const std::vector<Step>& steps_;
    std::ostream& lines_;
    const SessionOptions& options_;
    const std::string& name_;
};

Ending Run::run(const std::string& input, const std::string& output) {
    host_.answerNextDialog(input);
    const Outcome opened = commands::FileOpen(host_, session_);
    if (!opened.isDone()) {
        lines_ << problemLine(name_, opened.reason);
        // Memory is not the picture's fault: it is counted with the outputs not made.
        return opened.reason == kNotEnoughMemory ? Ending::OutputFailed : Ending::InputRefused;
    }
    for (const Step& step : steps_) {
        if (!runStep(step)) return Ending::OutputFailed;
    }
    const SaveResult saved =
        saveShownPicture(host_, session_, output, options_.format, options_.quality);
    if (saved.saved()) return Ending::Saved;
    lines_ << problemLine(outputName(output), saved.reason);
    return saved.diskFull ? Ending::DiskFull : Ending::OutputFailed;
}

// False when the session cannot go on: a filter file that could not be used, after which the
// dialog was left with Cancel and the filter did not run, or a run that failed.
bool Run::runStep(const Step& step) {
    Outcome ran = Outcome::done();
    if (step.name == kCustomStep) {
        host_.loadFilterAtNextShowing(step.argument);
        ran = commands::ProcessCustom(host_, session_);
        const CliHost::FilterFileReport& report = host_.filterFileReport();
        if (!report.warning.empty() && !options_.quiet)
            lines_ << warningLine(step.argument, report.warning);
        if (!report.problem.empty()) lines_ << problemLine(step.argument, report.problem);
    } else {
        for (const auto& command : commands::filterCommands()) {
            if (command.name == step.name) ran = command.run(host_, session_);
        }
    }
    if (ran.kind == Outcome::Kind::Failed) lines_ << problemLine(name_, ran.reason);
    if (!ran.isDone()) return false;
    if (options_.verbose && !ran.message.empty()) {
        if (options_.nameEveryLine) lines_ << quotedName(name_) << ": ";
        lines_ << ran.message << '\n';
    }
    return true;
}

}  // namespace

Worker::Worker() = default;
Worker::~Worker() = default;

void Worker::startAfresh() {
    // Nothing runs inside a headless session's pump, so its store is cleared as the read-in
    // goes, never in a pass of its own.
    if (session_) {
        session_->restart();
    } else {
        session_ = std::make_unique<Session>(Session::StoreStart::ClearedAtReadIn);
    }
    if (host_) {
        // The picture the last input left becomes the spare that the next one is decoded into,
        // and the picture box takes the spare's smaller memory: a worker keeps one picture's
        // memory, not two.
        host_->picture().take(session_->spare);
        host_->restart();
    } else {
        host_ = std::make_unique<CliHost>();
    }
}

Ending runSession(Worker& worker, const std::string& input, const std::string& output,
                  const std::vector<Step>& steps, std::ostream& lines,
                  const SessionOptions& options) {
    const std::string& name = options.name.empty() ? input : options.name;
    // Whatever goes wrong here ends this input only; the worker's memory stays as it was, and
    // the next input starts it afresh.
    try {
        if (isSameFile(input, output)) {
            lines << problemLine(name, "the input and its output are the same file");
            return Ending::OutputFailed;
        }
        worker.startAfresh();
        return Run(worker, steps, lines, options, name).run(input, output);
    } catch (const std::bad_alloc&) {
        lines << problemLine(name, kNotEnoughMemory);
    } catch (const std::exception& failure) {
        lines << problemLine(name, failure.what());
    }
    return Ending::OutputFailed;
}

Ending runSession(const std::string& input, const std::string& output,
                  const std::vector<Step>& steps, std::ostream& lines,
                  const SessionOptions& options) {
    Worker worker;
    return runSession(worker, input, output, steps, lines, options);
}

}  // namespace imageproc::cli
