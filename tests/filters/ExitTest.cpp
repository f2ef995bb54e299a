// File, Exit chosen while a filter run waits in the pump ends the desktop program at once, with
// status 0, and the run does not go on.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

class ExitDuringRun : public testing::TestWithParam<const char*> {};

TEST_P(ExitDuringRun, EndsTheProgramWithStatusZeroAndTheRunDoesNotResume) {
    QProcess program;
    program.start(QStringLiteral(EXIT_DURING_RUN_HELPER), {QString::fromUtf8(GetParam())});
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Filters, ExitDuringRun, testing::Values("smooth", "diffuse"));

}  // namespace
