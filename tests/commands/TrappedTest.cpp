// Memory that runs out anywhere in a command, not only where a picture or a work surface is
// made, fails the command with "not enough memory" in a message box; nothing escapes it.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "commands/CustomFilter.h"
#include "commands/CustomFilterModel.h"
#include "commands/Session.h"
#include "support/RecordingHost.h"

namespace imageproc {
namespace {

// A host whose clock cannot be read without memory that is not there: every filter command
// reads it.
class StarvedClock : public testing::RecordingHost {
public:
    double timer() override { throw std::bad_alloc(); }
};

struct Command {
    const char* name;
    Outcome (*run)(Host&, Session&);
};

TEST(Trapped, EveryFilterCommandFailsWithNotEnoughMemory) {
    std::vector<Command> all;
    for (const auto& named : commands::filterCommands())
        all.push_back({named.name.data(), named.run});
    all.push_back({"custom", commands::ProcessCustom});
    for (const Command& command : all) {
        SCOPED_TRACE(command.name);
        StarvedClock host;
        host.onCustomFilterDialog = [](CustomFilterModel& dialog) { dialog.Command1_Click(); };
        auto session = std::make_unique<Session>();
        const Outcome outcome = command.run(host, *session);
        EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
        EXPECT_EQ(outcome.reason, "not enough memory");
        EXPECT_EQ(outcome.message, "not enough memory");
        EXPECT_EQ(host.messages, std::vector<std::string>{"not enough memory"});
    }
}

}  // namespace
}  // namespace imageproc
