#include "LeftoversTest.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "platform/TemporaryFile.h"
#include "support/TempFolder.h"

// What a save killed in the middle leaves behind, and what the next save does with it.

namespace imageproc {
namespace {

using testing::TempFolder;

using testing::refuseUnnamed;
using testing::save;
using testing::systemCalls;
using testing::unnamedFilesWork;

// The stand-ins of a child that stops for good at one step of its save, once it has told the
// parent through the pipe.
int stepReached = -1;

[[noreturn]] void tellAndStop() {
    const char ready = 'r';
    if (::write(stepReached, &ready, 1) != 1) ::_exit(3);
    for (;;)
        ::pause();
}
int stopBeforeRename(int, const char*, int, const char*) {
    tellAndStop();
}
ssize_t stopInWrite(int, const void*, std::size_t) {
    tellAndStop();
}

std::vector<std::string> linkedNames;
int renames = 0;

int recordLink(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    linkedNames.emplace_back(to);
    return systemCalls.linkat(fromFolder, from, toFolder, to, flags);
}
int recordRename(int fromFolder, const char* from, int toFolder, const char* to) {
    ++renames;
    return systemCalls.renameat(fromFolder, from, toFolder, to);
}

TEST_F(LeftoversTest, NewFileIsLinkedStraightOntoItsName) {
    if (!unnamedFilesWork(folder_.path().string())) GTEST_SKIP() << "no O_TMPFILE here";
    linkedNames.clear();
    renames = 0;
    detail::atomicFileCalls().linkat = recordLink;
    detail::atomicFileCalls().renameat = recordRename;

    EXPECT_EQ(save(path("new.bmp"), "new"), "");

    EXPECT_EQ(linkedNames, std::vector<std::string>{"new.bmp"});
    EXPECT_EQ(renames, 0);
    EXPECT_EQ(TempFolder::read(path("new.bmp")), "new");
}

struct KillCase {
    const char* name;
    bool named;  // the file system refuses unnamed files: the temporary is named all along
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

class KilledSaveTest : public LeftoversTest, public ::testing::WithParamInterface<KillCase> {
protected:
    void TearDown() override {
        LeftoversTest::TearDown();
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    // A save of a new picture over old.bmp in a child, stopped for good where the calls say.
    void startStoppedSave(const detail::AtomicFileCalls& calls) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        child_ = ::fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            stepReached = ready[1];
            detail::atomicFileCalls() = calls;
            save(path("old.bmp"), std::string(1 << 20, 'n'));
            ::_exit(2);
        }
        ::close(ready[1]);
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }

    void killChild() {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

    pid_t child_ = -1;
};

// Killed where its temporary file has a name: while the writer lives, nobody takes the file;
// once it is gone, the first save into the folder after the file has lain untouched for ten
// minutes removes it.
TEST_P(KilledSaveTest, LeftoverStaysWhileItsWriterLivesAndGoesAfter) {
    if (!GetParam().named && !unnamedFilesWork(folder_.path().string()))
        GTEST_SKIP() << "no O_TMPFILE here";
    TempFolder::write(path("old.bmp"), "the old picture");
    detail::AtomicFileCalls calls = systemCalls;
    if (GetParam().named) {
        calls.openat = refuseUnnamed;
        calls.write = stopInWrite;
    } else {
        calls.renameat = stopBeforeRename;
    }
    startStoppedSave(calls);
    const std::vector<std::string> during = entries();
    ASSERT_EQ(during.size(), 2u);
    const std::string leftover = during[0] == "old.bmp" ? during[1] : during[0];
    EXPECT_TRUE(leftover.starts_with(detail::temporaryPrefix())) << leftover;

    saveAnother("first.bmp");
    EXPECT_EQ(entries(), (std::vector<std::string>{leftover, "first.bmp", "old.bmp"}));

    killChild();
    saveAnother("second.bmp");
    EXPECT_EQ(entries(),
              (std::vector<std::string>{leftover, "first.bmp", "old.bmp", "second.bmp"}));
    backdate(leftover);
    saveAnother("third.bmp");
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"first.bmp", "old.bmp", "second.bmp", "third.bmp"}));
    EXPECT_EQ(TempFolder::read(path("old.bmp")), "the old picture");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, KilledSaveTest,
                         ::testing::Values(KillCase{"UnnamedUntilTheRename", false},
                                           KillCase{"NamedAllAlong", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc
