// A filter run whose work surface cannot get its memory: the command fails with "not enough
// memory", says so instead of reporting a completion, and leaves the picture as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterCases.h"
#include "commands/CustomFilter.h"
#include "commands/CustomFilterModel.h"
#include "support/FailingAllocation.h"
#include "support/Program.h"

namespace imageproc::testing {
namespace {

constexpr int kWidth = 23, kHeight = 17;
constexpr std::size_t kSurfaceBytes = std::size_t{4} * kWidth * kHeight;

struct MemoryCase {
    const char* name;
    Outcome (*command)(Program&);  // null: the frame filter of that name
};
void PrintTo(const MemoryCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<MemoryCase> commandsWithAWorkSurface() {
    std::vector<MemoryCase> cases;
    for (const FilterCase& filter : frameFilters()) {
        cases.push_back({filter.name, nullptr});
    }
    cases.push_back({"Custom", [](Program& program) {
                         program.host.onCustomFilterDialog = [](CustomFilterModel& dialog) {
                             dialog.Command1_Click();
                         };
                         return commands::ProcessCustom(program.host, *program.session);
                     }});
    return cases;
}

Outcome run(const MemoryCase& c, Program& program) {
    if (c.command) return c.command(program);
    for (const FilterCase& filter : frameFilters()) {
        if (std::string(filter.name) == c.name)
            return filter.command(program.host, *program.session);
    }
    return Outcome::cancelled();
}

class WorkSurfaceMemory : public ::testing::TestWithParam<MemoryCase> {};

INSTANTIATE_TEST_SUITE_P(All, WorkSurfaceMemory, ::testing::ValuesIn(commandsWithAWorkSurface()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(WorkSurfaceMemory, TheRunFailsAndSaysSo) {
    Program program;
    const QImage before = patternPicture(kWidth, kHeight);
    program.open(before);
    Outcome outcome;
    {
        const FailedAllocations noSurface(kSurfaceBytes);
        outcome = run(GetParam(), program);
        ASSERT_GE(noSurface.refused(), 1) << "the work surface was never asked for";
    }
    EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
    EXPECT_EQ(outcome.reason, "not enough memory");
    EXPECT_EQ(outcome.message, "not enough memory");
    EXPECT_EQ(program.host.messages, std::vector<std::string>{"not enough memory"});
    EXPECT_EQ(firstDifference(program.picture(), before), "");
    EXPECT_FALSE(program.host.progressShown);
    EXPECT_TRUE(program.host.progressValues.empty()) << "rows ran with nowhere to go";

    // With its memory again, the same command runs as ever.
    program.forget();
    outcome = run(GetParam(), program);
    EXPECT_EQ(outcome.kind, Outcome::Kind::Done);
    EXPECT_TRUE(outcome.message.starts_with("Processing completed in "));
    EXPECT_EQ(program.host.messages, std::vector<std::string>{outcome.message});
    EXPECT_NE(firstDifference(program.picture(), before), "");
}

}  // namespace
}  // namespace imageproc::testing
