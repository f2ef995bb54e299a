#include "cli/Batch.h"

#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <system_error>

#include "cli/CliHost.h"
#include "commands/Commands.h"
#include "commands/CustomFilter.h"
#include "commands/CustomFilterDialog.h"
#include "commands/Session.h"
#include "filterfile/FilterFile.h"
#include "platform/CommonDialog.h"

namespace imageproc::cli {

namespace {

// Returns false when the session cannot go on: a filter file that could not be used, after
// which the dialog was left with Cancel and the filter did not run.
bool runStep(const Step& step, CliHost& host, Session& session) {
    if (step.name == kCustomStep) {
        host.loadFilterAtNextShowing(step.argument);
        return commands::ProcessCustom(host, session);
    }
    for (const auto& command : commands::filterCommands()) {
        if (command.name == step.name) command.run(host, session);
    }
    return true;
}

int runSteps(Worker& worker, const std::string& input, const std::string& output,
             const std::vector<Step>& steps) {
    CliHost& host = worker.host();
    Session& session = worker.session();
    host.answerNextDialog(input);
    // A picture that was not read in has already said why.
    if (commands::FileOpen(host, session).status != commands::OpenOutcome::ReadIn) return 1;

    for (const Step& step : steps) {
        if (!runStep(step, host, session)) return 1;
    }

    host.answerNextDialog(output);
    return commands::FileSave(host, session).status == commands::SaveOutcome::Saved ? 0 : 1;
}

void reportNoMemory(std::ostream& messages, std::string_view prefix) {
    messages << prefix << commands::kNotEnoughMemory << '\n' << std::flush;
}

}  // namespace

Worker::Worker() = default;
Worker::~Worker() = default;

void Worker::startAfresh(std::ostream& messages, std::string_view prefix) {
    if (!session_) session_ = std::make_unique<Session>();
    if (!host_) host_ = std::make_unique<CliHost>(messages, prefix);
    session_->restart();
    host_->restart(messages, prefix);
}

int runSession(Worker& worker, const std::string& input, const std::string& output,
               const std::vector<Step>& steps, std::ostream& messages, std::string_view prefix) {
    // Whatever cannot get its memory ends this input only; the worker's memory stays as it was,
    // and the next input starts it afresh.
    try {
        worker.startAfresh(messages, prefix);
        return runSteps(worker, input, output, steps);
    } catch (const std::bad_alloc&) {
        reportNoMemory(messages, prefix);
        return 1;
    }
}

int runSession(const std::string& input, const std::string& output, const std::vector<Step>& steps,
               std::ostream& messages, std::string_view prefix) {
    Worker worker;
    return runSession(worker, input, output, steps, messages, prefix);
}

int runBatch(const Arguments& arguments, std::ostream& messages) {
    if (!arguments.outputDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(arguments.outputDir, error);
        if (error) {
            messages << "imageproc-cli: cannot make the folder " << arguments.outputDir << ": "
                     << error.message() << '\n';
            return 1;
        }
    }
    const std::vector<std::string> outputs = outputPaths(arguments);
    const bool several = arguments.inputs.size() > 1;
    int status = 0;
    // One worker for every input, so that the batch allocates its buffers once.
    Worker worker;
    for (std::size_t i = 0; i < arguments.inputs.size(); ++i) {
        const std::string& input = arguments.inputs[i];
        const std::string prefix = several ? input + ": " : std::string();
        if (runSession(worker, input, outputs[i], arguments.steps, messages, prefix) != 0) {
            status = 1;
        }
    }
    return status;
}

int saveFirstFilter(const std::string& path, std::ostream& messages) {
    const std::string error = filterfile::saveFile(path, CustomFilterDialog::initialTexts());
    if (error.empty()) return 0;
    messages << error << '\n';
    return 1;
}

}  // namespace imageproc::cli
