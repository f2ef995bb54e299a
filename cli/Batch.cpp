#include "cli/Batch.h"

#include <filesystem>
#include <memory>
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

// Returns false when the session cannot go on: a filter file that could not be used.
bool runStep(const Step& step, CliHost& host, Session& session) {
    if (step.name == kCustomStep) {
        host.loadFilterAtNextShowing(step.argument);
        commands::ProcessCustom(host, session);
        return !host.customFilterFailed();
    }
    for (const auto& command : commands::filterCommands()) {
        if (command.name == step.name) command.run(host, session);
    }
    return true;
}

}  // namespace

int runSession(const std::string& input, const std::string& output, const std::vector<Step>& steps,
               std::ostream& messages, std::string_view prefix) {
    auto session = std::make_unique<Session>();
    CliHost host(messages, prefix);

    host.answerNextDialog(input);
    commands::FileOpen(host, *session);
    // A picture that was read in has a size; a failed or refused one leaves both sizes 0, and
    // Open Image has already said why.
    if (session->imgMod.ImageWidth == 0 || session->imgMod.ImageHeight == 0) return 1;

    for (const Step& step : steps) {
        if (!runStep(step, host, *session)) return 1;
    }

    const std::string before = host.lastMessage();
    host.answerNextDialog(output);
    commands::FileSave(host, *session);
    return host.lastMessage() == before ? 0 : 1;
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
    for (std::size_t i = 0; i < arguments.inputs.size(); ++i) {
        const std::string& input = arguments.inputs[i];
        const std::string prefix = several ? input + ": " : std::string();
        if (runSession(input, outputs[i], arguments.steps, messages, prefix) != 0) status = 1;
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
