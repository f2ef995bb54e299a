// A save cut short: a write that takes nothing, a process killed in the middle, a full disk;
// the old file stays whole and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "AtomicFileTest.h"
#include "platform/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

namespace imageproc {
namespace {

using testing::save;
using testing::systemCalls;
using testing::TempFolder;
using testing::unnamedFilesWork;

ssize_t writeNothing(int, const void*, std::size_t) {
    errno = 0;
    return 0;
}

// A write that takes nothing and names no error: the old file stays whole, nothing is left.
class AtomicFileShortWriteTest : public AtomicFileTest,
                                 public ::testing::WithParamInterface<Temporaries> {};

TEST_P(AtomicFileShortWriteTest, WriteOfNothingFailsTheSave) {
    TempFolder::write(path("keep.bmp"), "the old picture");
    use(GetParam());
    detail::atomicFileCalls().write = writeNothing;

    EXPECT_EQ(save(path("keep.bmp"), kBytes), "Input/output error");
    EXPECT_EQ(TempFolder::read(path("keep.bmp")), "the old picture");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.bmp"});
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileShortWriteTest,
                         ::testing::Values(Temporaries::Unnamed, Temporaries::Refused,
                                           Temporaries::Unlinkable),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// A process killed in the middle of a large save: nothing of the new file is ever visible.

int progressPipe = -1;
int writesSeen = 0;

ssize_t writeThenStall(int fd, const void* data, std::size_t size) {
    if (++writesSeen == 3) {
        const char ready = 'r';
        if (::write(progressPipe, &ready, 1) != 1) ::_exit(3);
        for (;;)
            ::pause();
    }
    return systemCalls.write(fd, data, std::min<std::size_t>(size, 1 << 20));
}

TEST_F(AtomicFileTest, KilledSaveLeavesNoTemporaryFile) {
    if (!unnamedFilesWork(folder_.path().string())) GTEST_SKIP() << "no O_TMPFILE here";
    TempFolder::write(path("old.bmp"), "the old picture");
    const std::string large(32 << 20, 'x');
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        progressPipe = progress[1];
        detail::atomicFileCalls().write = writeThenStall;
        save(path("old.bmp"), large);
        ::_exit(2);  // never gets here: the parent kills it in its third write
    }
    ::close(progress[1]);
    char ready = 0;
    EXPECT_EQ(::read(progress[0], &ready, 1), 1);
    ::close(progress[0]);
    const std::vector<std::string> during = entries();
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(during, std::vector<std::string>{"old.bmp"});
    EXPECT_EQ(entries(), std::vector<std::string>{"old.bmp"});
    EXPECT_EQ(TempFolder::read(path("old.bmp")), "the old picture");
}

// The disk fills up in the middle of the write: the old file is still whole, and no temporary
// file is left beside it.
TEST_F(AtomicFileTest, FailedWriteKeepsTheOldFile) {
    TempFolder::write(path("keep.bmp"), "the old picture");
    std::string error;
    {
        const testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        error = save(path("keep.bmp"), std::string(100000, 'x'));
    }

    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(TempFolder::read(path("keep.bmp")), "the old picture");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.bmp"});
}

}  // namespace
}  // namespace imageproc
