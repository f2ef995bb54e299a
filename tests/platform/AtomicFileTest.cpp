#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "platform/AtomicFile.h"
#include "support/PictureFiles.h"

namespace imageproc {
namespace {

using testing::readFile;
using testing::writeFile;

class AtomicFileTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, ReplacesAFileAndKeepsItsPermissions) {
    writeFile(path("a.bmp"), "old");
    ASSERT_EQ(::chmod(path("a.bmp").c_str(), 0640), 0);
    EXPECT_EQ(writeFileAtomically(path("a.bmp"), "new contents"), "");
    EXPECT_EQ(readFile(path("a.bmp")), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat(path("a.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{"a.bmp"});  // no temporary file left
}

TEST_F(AtomicFileTest, NewFileGetsThePermissionsTheUmaskAllows) {
    const mode_t old = ::umask(022);
    EXPECT_EQ(writeFileAtomically(path("b.bmp"), "x"), "");
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(path("b.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// The disk fills up in the middle of the write: the old file is still whole, and no temporary
// file is left beside it.
TEST_F(AtomicFileTest, FailedWriteKeepsTheOldFile) {
    writeFile(path("keep.bmp"), "the old picture");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = writeFileAtomically(path("keep.bmp"), std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(error, "Cannot write " + path("keep.bmp") + ": File too large");
    EXPECT_EQ(readFile(path("keep.bmp")), "the old picture");
    EXPECT_EQ(entries(), QStringList{"keep.bmp"});
}

TEST_F(AtomicFileTest, RefusedTargetsGiveTheReason) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    EXPECT_EQ(writeFileAtomically(path("folder"), "x"),
              "Cannot write " + path("folder") + ": Is a directory");
    EXPECT_EQ(writeFileAtomically(path("no/such/folder.bmp"), "x"),
              "Cannot write " + path("no/such/folder.bmp") + ": No such file or directory");
    const std::string longName = path(std::string(300, 'n').c_str());
    EXPECT_EQ(writeFileAtomically(longName, "x"),
              "Cannot write " + longName + ": File name too long");
    EXPECT_EQ(writeFileAtomically("", "x"), "Cannot write a file without a name");
    EXPECT_EQ(entries(), QStringList{"folder"});
}

TEST_F(AtomicFileTest, WritesThroughASymbolicLink) {
    writeFile(path("target.bmp"), "old");
    ASSERT_EQ(::symlink(path("target.bmp").c_str(), path("link.bmp").c_str()), 0);
    EXPECT_EQ(writeFileAtomically(path("link.bmp"), "new"), "");
    EXPECT_EQ(readFile(path("target.bmp")), "new");
    struct stat info {};
    ASSERT_EQ(::lstat(path("link.bmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
}  // namespace imageproc
