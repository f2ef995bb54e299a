// An output written as it is made: where its bytes go at commit, what a failed or abandoned one
// leaves, and the streams that get their bytes copied.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SaveStandIns.h"
#include "platform/OutputFile.h"
#include "support/FileSizeLimit.h"

namespace imageproc {
namespace {

using testing::TempFolder;
using OutputFileTest = testing::SaveTest;

const std::string kBytes = "the new picture";

// The bytes written as an encoder writes them: the end first, then the start at offset 0.
int writeOutOfOrder(int fd, const std::string& bytes) {
    const std::size_t half = bytes.size() / 2;
    if (::pwrite(fd, bytes.data() + half, bytes.size() - half, static_cast<off_t>(half)) < 0)
        return errno;
    if (::pwrite(fd, bytes.data(), half, 0) < 0) return errno;
    return 0;
}

std::string commitTo(const std::string& path, const std::string& bytes) {
    OutputFile output;
    const WriteResult opened = output.open(path);
    if (!opened.written()) return "open: " + opened.reason;
    if (const int error = writeOutOfOrder(output.fd(), bytes))
        return "write: " + std::string(std::strerror(error));
    const WriteResult committed = output.commit();
    return committed.written() ? "" : "commit: " + committed.reason;
}

TEST_F(OutputFileTest, NewAndReplacedFilesGetTheBytesAndKeepTheirMode) {
    EXPECT_EQ(commitTo(path("new.png"), kBytes), "");
    EXPECT_EQ(TempFolder::read(path("new.png")), kBytes);

    TempFolder::write(path("old.png"), "the old picture, longer than the new one");
    ASSERT_EQ(::chmod(path("old.png").c_str(), 0604), 0);
    EXPECT_EQ(commitTo(path("old.png"), kBytes), "");
    EXPECT_EQ(TempFolder::read(path("old.png")), kBytes);
    EXPECT_EQ(modeOf(path("old.png")), 0604u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"new.png", "old.png"}));
}

// A symbolic link at the output's name is replaced by the output, whether it leads to a file or
// to nothing: the file stays as it was, and nothing is made where the link pointed.
TEST_F(OutputFileTest, LinkIsReplacedNotWrittenThrough) {
    TempFolder::write(path("theirs.png"), "the old picture");
    ASSERT_EQ(::symlink("theirs.png", path("existing.png").c_str()), 0);
    ASSERT_EQ(::symlink(path("planted.png").c_str(), path("dangling.png").c_str()), 0);
    for (const char* name : {"existing.png", "dangling.png"}) {
        EXPECT_EQ(commitTo(path(name), kBytes), "") << name;
        EXPECT_FALSE(isLink(name)) << name;
        EXPECT_EQ(TempFolder::read(path(name)), kBytes) << name;
    }
    EXPECT_EQ(TempFolder::read(path("theirs.png")), "the old picture");
    EXPECT_EQ(entries(), (std::vector<std::string>{"dangling.png", "existing.png", "theirs.png"}));
}

// Nothing of an output is seen before commit, and an output that never gets there leaves the
// folder as it was: the disk filled up, or it was given up.
TEST_F(OutputFileTest, FailedOrAbandonedOutputLeavesTheOldFileAndNoTemporary) {
    TempFolder::write(path("keep.png"), "the old picture");
    for (const bool fill : {false, true}) {
        for (const char* name : {"keep.png", "new.png"}) {
            OutputFile output;
            ASSERT_TRUE(output.open(path(name)).written());
            if (fill) {
                const testing::FileSizeLimit limit(4096);
                ASSERT_TRUE(limit.set());
                EXPECT_EQ(writeOutOfOrder(output.fd(), std::string(100000, 'x')), EFBIG);
            } else {
                EXPECT_EQ(writeOutOfOrder(output.fd(), kBytes), 0);
            }
            EXPECT_EQ(entries(), std::vector<std::string>{"keep.png"}) << name;
        }
        EXPECT_EQ(TempFolder::read(path("keep.png")), "the old picture");
        EXPECT_EQ(entries(), std::vector<std::string>{"keep.png"});
    }
}

TEST_F(OutputFileTest, RefusesWhatWriteFileAtomicallyRefuses) {
    OutputFile output;
    EXPECT_EQ(output.open(path("none/a.png")).error, ENOENT);
    EXPECT_EQ(output.fd(), -1);
    EXPECT_EQ(output.open(folder_.path().string()).error, EISDIR);
    EXPECT_EQ(output.open("").reason, "the file has no name");
    EXPECT_FALSE(output.commit().written()) << "nothing open";
}

std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Standard output swapped for a pipe while it lives; its read end open unless closed.
class PipedStandardOutput {
public:
    explicit PipedStandardOutput(bool readerGone) {
        EXPECT_EQ(::pipe(ends_), 0);
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(ends_[1], STDOUT_FILENO);
        ::close(ends_[1]);
        if (readerGone) {
            ::close(ends_[0]);
            ends_[0] = -1;
        }
    }
    ~PipedStandardOutput() {
        restore();
        if (ends_[0] >= 0) ::close(ends_[0]);
    }
    // Standard output back, and what the pipe got.
    std::string read() {
        restore();
        return drain(ends_[0]);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

TEST_F(OutputFileTest, StandardOutputGetsTheBytesAtCommit) {
    PipedStandardOutput piped(false);
    EXPECT_EQ(commitTo("-", kBytes), "");
    EXPECT_EQ(piped.read(), kBytes);
    EXPECT_TRUE(entries().empty()) << "no file named -";
}

TEST_F(OutputFileTest, StandardOutputWhoseReaderHasGoneIsABrokenPipe) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    PipedStandardOutput piped(true);
    OutputFile output;
    ASSERT_TRUE(output.open("-").written());
    EXPECT_EQ(writeOutOfOrder(output.fd(), kBytes), 0);
    EXPECT_EQ(output.commit().error, EPIPE);
    std::signal(SIGPIPE, previous);
}

TEST_F(OutputFileTest, FifoGetsTheBytesAndStaysAFifo) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(commitTo(path("fifo"), kBytes), "");  // fits in the pipe's buffer
    EXPECT_EQ(drain(reader), kBytes);
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entries(), std::vector<std::string>{"fifo"});
}

// The atomic writer takes "-" for a file's name, as it always has.
TEST_F(OutputFileTest, WriteFileAtomicallyWritesAFileNamedDash) {
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(back, 0);
    ASSERT_EQ(::chdir(folder_.path().c_str()), 0);
    const WriteResult written = writeFileAtomically("-", kBytes);
    ASSERT_EQ(::fchdir(back), 0);
    ::close(back);
    EXPECT_TRUE(written.written()) << written.reason;
    EXPECT_EQ(TempFolder::read(path("-")), kBytes);
}

}  // namespace
}  // namespace imageproc
