#include "cli/Batch.h"

#include <memory>
#include <ostream>

#include "cli/CliHost.h"
#include "commands/Commands.h"
#include "commands/Session.h"
#include "platform/CommonDialog.h"

namespace imageproc::cli {

namespace {

void runStep(const Step& step, CliHost& host, Session& session) {
    for (const auto& command : commands::filterCommands()) {
        if (command.name == step.name) command.run(host, session);
    }
}

}  // namespace

int runSession(const std::string& input, const std::string& output, const std::vector<Step>& steps,
               std::ostream& messages) {
    auto session = std::make_unique<Session>();
    CliHost host(messages);

    host.answerNextDialog(input);
    commands::FileOpen(host, *session);
    // A picture that was read in has a size; a failed or refused one leaves both sizes 0, and
    // Open Image has already said why.
    if (session->imgMod.ImageWidth == 0 || session->imgMod.ImageHeight == 0) return 1;

    for (const Step& step : steps)
        runStep(step, host, *session);

    const std::string before = host.lastMessage();
    host.answerNextDialog(output);
    commands::FileSave(host, *session);
    return host.lastMessage() == before ? 0 : 1;
}

}  // namespace imageproc::cli
