// The permissions of what a save writes: the umask left alone at every step, a new file's mode,
// a replaced file's mode, owner and group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "AtomicFileTest.h"
#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

namespace imageproc {
namespace {

using testing::save;
using testing::systemCalls;
using testing::TempFolder;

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

}  // namespace
}  // namespace imageproc
