#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "SaveStandIns.h"
#include "platform/AtomicFile.h"
#include "platform/Leftovers.h"
#include "platform/TemporaryFile.h"
#include "support/TempFolder.h"

// What a save killed in the middle leaves behind, and what the next save does with it.

namespace imageproc {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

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

class LeftoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        systemCalls = detail::atomicFileCalls();
        detail::forgetClearedFolders();
    }
    void TearDown() override {
        detail::atomicFileCalls() = systemCalls;
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }

    std::string path(const std::string& name) const { return folder_.file(name); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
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

    // A save of another file into the folder, as the next run makes it.
    void saveAnother(const std::string& name) {
        detail::forgetClearedFolders();
        EXPECT_EQ(save(path(name), "another"), "");
    }

    TempFolder folder_;
    pid_t child_ = -1;
};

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

class KilledSaveTest : public LeftoversTest, public ::testing::WithParamInterface<KillCase> {};

// Killed where its temporary file has a name: while the writer lives, nobody takes the file;
// once it is gone, the next save into the folder removes it.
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
    EXPECT_EQ(entries(), (std::vector<std::string>{"first.bmp", "old.bmp", "second.bmp"}));
    EXPECT_EQ(TempFolder::read(path("old.bmp")), "the old picture");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, KilledSaveTest,
                         ::testing::Values(KillCase{"UnnamedUntilTheRename", false},
                                           KillCase{"NamedAllAlong", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only this machine's temporary files whose lock is free are taken: nothing of another name,
// kind or machine, and none whose writer holds its lock.
TEST_F(LeftoversTest, TakesOnlyAbandonedTemporariesOfThisMachine) {
    const std::string ours = detail::temporaryPrefix();
    std::string otherMachine = ours;
    otherMachine[11] = otherMachine[11] == '0' ? '1' : '0';  // the first letter of the tag
    const std::vector<std::string> kept = {
        ".imageproc-Ab12Cd",      // an older program's name, which no lock protected
        otherMachine + "Ab12Cd",  // another machine's, whose locks this one cannot see
        ours + "Ab12Cd7",         // one letter more: not a name the saves give
        ours + "Live00",          // its writer holds the lock
        ours + "Folder",          // not a file
        "photo.bmp",
    };
    for (const std::string& name : kept) {
        if (name.ends_with("Folder")) {
            ASSERT_TRUE(fs::create_directory(path(name)));
        } else {
            TempFolder::write(path(name), "bytes");
        }
    }
    TempFolder::write(path(ours + "Dead00"), "bytes of a killed save");
    const int live = ::open(path(ours + "Live00").c_str(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    saveAnother("new.bmp");
    ::close(live);

    std::vector<std::string> expected = kept;
    expected.push_back("new.bmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
}

}  // namespace
}  // namespace imageproc
