#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "SaveStandIns.h"
#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

namespace imageproc {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

const std::string kBytes = "the new picture";

// How the save's temporary file comes to be: unnamed; named since the file system refuses
// unnamed files; named since an unnamed one cannot be given a name (no /proc, an old kernel).
enum class Temporaries { Unnamed, Refused, Unlinkable };

const char* nameOf(Temporaries kind) {
    switch (kind) {
        case Temporaries::Unnamed:
            return "Unnamed";
        case Temporaries::Refused:
            return "UnnamedRefused";
        case Temporaries::Unlinkable:
            return "UnnamedUnlinkable";
    }
    return "";
}

using testing::refuseUnnamed;
using testing::save;
using testing::systemCalls;
using testing::unnamedFilesWork;

int refuseLinks(int, const char*, int, const char*, int) {
    errno = ENOENT;
    return -1;
}

ssize_t writeNothing(int, const void*, std::size_t) {
    errno = 0;
    return 0;
}

class AtomicFileTest : public testing::SaveTest {
protected:
    static void use(Temporaries kind) {
        if (kind == Temporaries::Refused) detail::atomicFileCalls().openat = refuseUnnamed;
        if (kind == Temporaries::Unlinkable) detail::atomicFileCalls().linkat = refuseLinks;
    }
};

// What lies at the name before the save, and where the bytes end up.

struct TargetCase {
    std::string name;
    void (*prepare)(const TempFolder&);
    std::string saveTo;                // a name in the folder
    std::string error;                 // the system's reason, or empty when the save succeeds
    std::string holder;                // the file that holds the bytes afterwards
    std::vector<std::string> entries;  // the folder afterwards: no temporary file in it
    std::vector<std::string> links;    // entries that must still be symbolic links
    mode_t mode = 0;                   // the holder's mode afterwards, where it matters
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.name;
}

void link(const TempFolder& folder, const char* name, const char* target) {
    ASSERT_EQ(::symlink(target, folder.file(name).c_str()), 0) << name;
}

const std::string kLongestName(255, 'n');

std::vector<TargetCase> targetCases() {
    return {
        {"NewFile", [](const TempFolder&) {}, "new.bmp", "", "new.bmp", {"new.bmp"}, {}},
        {"ReplacedFileKeepsItsMode",
         [](const TempFolder& f) {
             TempFolder::write(f.file("old.bmp"), "old");
             ASSERT_EQ(::chmod(f.file("old.bmp").c_str(), 0604), 0);
         },
         "old.bmp",
         "",
         "old.bmp",
         {"old.bmp"},
         {},
         0604},
        {"LinkToAFileReplacesTheFileAndKeepsTheLink",
         [](const TempFolder& f) {
             TempFolder::write(f.file("target.bmp"), "old");
             link(f, "link.bmp", "target.bmp");
         },
         "link.bmp",
         "",
         "target.bmp",
         {"link.bmp", "target.bmp"},
         {"link.bmp"}},
        {"DanglingLinkGetsItsTargetCreated",
         [](const TempFolder& f) { link(f, "link.bmp", "made.bmp"); },
         "link.bmp",
         "",
         "made.bmp",
         {"link.bmp", "made.bmp"},
         {"link.bmp"}},
        {"DanglingChainIsFollowedFromEachLinksFolder",
         [](const TempFolder& f) {
             ASSERT_TRUE(fs::create_directory(f.file("sub")));
             link(f, "first.bmp", "sub/second.bmp");
             link(f, "sub/second.bmp", "made.bmp");
         },
         "first.bmp",
         "",
         "sub/made.bmp",
         {"first.bmp", "sub", "sub/made.bmp", "sub/second.bmp"},
         {"first.bmp", "sub/second.bmp"}},
        {"LinkLoopIsRefused",
         [](const TempFolder& f) {
             link(f, "a.bmp", "b.bmp");
             link(f, "b.bmp", "a.bmp");
         },
         "a.bmp",
         "Too many levels of symbolic links",
         "",
         {"a.bmp", "b.bmp"},
         {"a.bmp", "b.bmp"}},
        {"LongestLegalName",
         [](const TempFolder&) {},
         kLongestName,
         "",
         kLongestName,
         {kLongestName},
         {}},
        {"ReplacedFileWithTheLongestLegalName",
         [](const TempFolder& f) { TempFolder::write(f.file(kLongestName), "old"); },
         kLongestName,
         "",
         kLongestName,
         {kLongestName},
         {}},
    };
}

class AtomicFileTargetTest
    : public AtomicFileTest,
      public ::testing::WithParamInterface<std::tuple<TargetCase, Temporaries>> {};

TEST_P(AtomicFileTargetTest, WritesWhereTheNameLeadsAndLeavesNoTemporaryFile) {
    const auto& [c, kind] = GetParam();
    c.prepare(folder_);
    use(kind);

    const std::string result = save(path(c.saveTo), kBytes);

    EXPECT_EQ(result, c.error);
    if (!c.holder.empty()) {
        EXPECT_EQ(TempFolder::read(path(c.holder)), kBytes);
    }
    if (c.mode != 0) {
        EXPECT_EQ(modeOf(path(c.holder)), c.mode);
    }
    EXPECT_EQ(entries(), c.entries);
    for (const auto& name : c.links)
        EXPECT_TRUE(isLink(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileTargetTest,
                         ::testing::Combine(::testing::ValuesIn(targetCases()),
                                            ::testing::Values(Temporaries::Unnamed,
                                                              Temporaries::Refused,
                                                              Temporaries::Unlinkable)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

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

// The umask belongs to the whole process: another thread may create a file at any moment.

mode_t umaskNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    ADD_FAILURE() << "no Umask in /proc/self/status";
    return 0;
}

std::vector<mode_t> umasksSeen;

int openWatchingUmask(int folder, const char* name, int flags, mode_t mode) {
    umasksSeen.push_back(umaskNow());
    return systemCalls.openat(folder, name, flags, mode);
}
ssize_t writeWatchingUmask(int fd, const void* data, std::size_t size) {
    umasksSeen.push_back(umaskNow());
    return systemCalls.write(fd, data, size);
}
int syncWatchingUmask(int fd) {
    umasksSeen.push_back(umaskNow());
    return systemCalls.fsync(fd);
}

TEST_F(AtomicFileTest, LeavesTheUmaskAloneAtEveryStep) {
    umasksSeen.clear();
    detail::atomicFileCalls().openat = openWatchingUmask;
    detail::atomicFileCalls().write = writeWatchingUmask;
    detail::atomicFileCalls().fsync = syncWatchingUmask;
    TempFolder::write(path("old.bmp"), "old");
    const mode_t old = ::umask(027);
    const std::string created = save(path("new.bmp"), kBytes);
    const std::string replaced = save(path("old.bmp"), kBytes);
    const mode_t after = umaskNow();
    ::umask(old);

    EXPECT_EQ(created, "");
    EXPECT_EQ(replaced, "");
    EXPECT_EQ(after, 027u);
    EXPECT_GE(umasksSeen.size(), 6u);  // both saves open, write and the replacement syncs
    EXPECT_TRUE(
        std::all_of(umasksSeen.begin(), umasksSeen.end(), [](mode_t m) { return m == 027; }));
    EXPECT_EQ(modeOf(path("new.bmp")), 0640u);
}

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

TEST_F(AtomicFileTest, ReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempFolder::write(path("theirs.bmp"), "old");
    ASSERT_EQ(::chown(path("theirs.bmp").c_str(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(path("theirs.bmp").c_str(), 0640), 0);

    EXPECT_EQ(save(path("theirs.bmp"), kBytes), "");
    struct stat info {};
    ASSERT_EQ(::stat(path("theirs.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 8765u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(TempFolder::read(path("theirs.bmp")), kBytes);
}

TEST_F(AtomicFileTest, ReplacesAFileAndKeepsItsPermissions) {
    TempFolder::write(path("a.bmp"), "old");
    ASSERT_EQ(::chmod(path("a.bmp").c_str(), 0640), 0);
    EXPECT_EQ(save(path("a.bmp"), "new contents"), "");
    EXPECT_EQ(TempFolder::read(path("a.bmp")), "new contents");
    EXPECT_EQ(modeOf(path("a.bmp")), 0640u);
    EXPECT_EQ(entries(), std::vector<std::string>{"a.bmp"});  // no temporary file left
}

TEST_F(AtomicFileTest, NewFileGetsThePermissionsTheUmaskAllows) {
    const mode_t old = ::umask(022);
    EXPECT_EQ(save(path("b.bmp"), "x"), "");
    ::umask(old);
    EXPECT_EQ(modeOf(path("b.bmp")), 0644u);
}

// The disk fills up in the middle of the write: the old file is still whole, and no temporary
// file is left beside it.
TEST_F(AtomicFileTest, FailedWriteKeepsTheOldFile) {
    TempFolder::write(path("keep.bmp"), "the old picture");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = save(path("keep.bmp"), std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(TempFolder::read(path("keep.bmp")), "the old picture");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.bmp"});
}

TEST_F(AtomicFileTest, RefusedTargetsGiveTheReason) {
    ASSERT_TRUE(fs::create_directory(path("folder")));
    EXPECT_EQ(save(path("folder"), "x"), "Is a directory");
    EXPECT_EQ(save(path("no/such/folder.bmp"), "x"), "No such file or directory");
    const std::string longName = path(std::string(300, 'n'));
    EXPECT_EQ(save(longName, "x"), "File name too long");
    EXPECT_EQ(save("", "x"), "the file has no name");
    EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    TempFolder::write(path("target.bmp"), "old");
    ASSERT_EQ(::symlink(path("target.bmp").c_str(), path("link.bmp").c_str()), 0);
    EXPECT_EQ(save(path("link.bmp"), "new"), "");
    EXPECT_EQ(TempFolder::read(path("target.bmp")), "new");
    EXPECT_TRUE(isLink("link.bmp"));
}

}  // namespace
}  // namespace imageproc
