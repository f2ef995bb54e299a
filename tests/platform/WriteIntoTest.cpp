#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "SaveStandIns.h"
#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

// The atomic writer where there is no file to replace, and when it syncs.

namespace imageproc {
namespace {

using testing::save;
using testing::systemCalls;
using testing::TempFolder;
using WriteIntoTest = testing::SaveTest;

const std::string kBytes = "the new picture";

// Targets that are no regular file: written into as they are, never replaced.

bool isCharacterDevice(const std::string& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A device to save to. As root, a node of the test's own: a save that went wrong would replace
// the system's /dev/null for every process on the machine. Otherwise the system's, which such a
// save could not replace. Empty when there is none to use.
std::string usableDevice(const TempFolder& folder, const std::string& name, unsigned minor) {
    const std::string system = "/dev/" + name;
    if (::geteuid() != 0) return isCharacterDevice(system) ? system : "";
    const std::string own = folder.file(name);
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return "";
    const int fd = ::open(own.c_str(), O_WRONLY);  // refused on a file system mounted nodev
    if (fd < 0) return "";
    ::close(fd);
    return own;
}

struct DeviceCase {
    const char* name;
    unsigned minor;     // of the memory devices' major 1
    const char* error;  // the system's reason, or empty when the save succeeds
};

void PrintTo(const DeviceCase& c, std::ostream* out) {
    *out << c.name;
}

class AtomicFileDeviceTest : public WriteIntoTest,
                             public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(AtomicFileDeviceTest, IsWrittenIntoAndStaysADevice) {
    const DeviceCase& c = GetParam();
    const std::string device = usableDevice(folder_, c.name, c.minor);
    if (device.empty()) GTEST_SKIP() << "no " << c.name << " device to use";
    const std::string error = c.error;
    EXPECT_EQ(save(device, kBytes), error);
    EXPECT_TRUE(isCharacterDevice(device));
}

INSTANTIATE_TEST_SUITE_P(Devices, AtomicFileDeviceTest,
                         ::testing::Values(DeviceCase{"null", 3, ""},
                                           DeviceCase{"full", 7, "No space left on device"}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    return bytes;
}

TEST_F(WriteIntoTest, WritesIntoAFifoThatIsRead) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    EXPECT_EQ(save(path("fifo"), kBytes), "");  // fits in the pipe's buffer
    EXPECT_EQ(readAll(reader), kBytes);
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entries(), std::vector<std::string>{"fifo"});
}

TEST_F(WriteIntoTest, FifoNobodyReadsIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(save(path("fifo"), kBytes), "No such device or address");
    EXPECT_EQ(entries(), std::vector<std::string>{"fifo"});
}

// Through a link of the test's own that is made as /dev/stdout is: the system's could be replaced.
TEST_F(WriteIntoTest, WritesIntoStandardOutputThroughItsLink) {
    ASSERT_EQ(::symlink("/proc/self/fd/1", path("stdout").c_str()), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    const std::string result = save(path("stdout"), kBytes);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(pipeEnds[1]);

    EXPECT_EQ(result, "");
    EXPECT_EQ(readAll(pipeEnds[0]), kBytes);
    ::close(pipeEnds[0]);
    EXPECT_TRUE(isLink("stdout"));
}

// Standard output sent to a file, through the same link: the file it was sent to is replaced,
// and the link stays.
TEST_F(WriteIntoTest, StandardOutputSentToAFileThroughItsLinkReplacesTheFile) {
    ASSERT_EQ(::symlink("/proc/self/fd/1", path("stdout").c_str()), 0);
    TempFolder::write(path("sent.bmp"), "the old picture, longer than the new one");
    const int sent = ::open(path("sent.bmp").c_str(), O_WRONLY);
    ASSERT_GE(sent, 0);
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(sent, STDOUT_FILENO);
    ::close(sent);
    const std::string result = save(path("stdout"), kBytes);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);

    EXPECT_EQ(result, "");
    EXPECT_EQ(TempFolder::read(path("sent.bmp")), kBytes);
    EXPECT_TRUE(isLink("stdout"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"sent.bmp", "stdout"}));
}

// A link to a FIFO is written into only when its saver (or root) made it: anyone else's link in
// the folder is replaced, so that it cannot point a save at a stream or a device.
TEST_F(WriteIntoTest, LinkToAFifoIsWrittenIntoOnlyWhenItIsTheSaversOwn) {
    for (const bool others : {false, true}) {
        if (others && ::geteuid() != 0) continue;  // only root can give a link to another user
        SCOPED_TRACE(others ? "another user's link" : "the saver's link");
        const std::string fifo = others ? "others.fifo" : "own.fifo";
        const std::string link = others ? "others.bmp" : "own.bmp";
        ASSERT_EQ(::mkfifo(path(fifo).c_str(), 0600), 0);
        ASSERT_EQ(::symlink(fifo.c_str(), path(link).c_str()), 0);
        if (others) {
            ASSERT_EQ(::lchown(path(link).c_str(), 65534, 65534), 0);
        }
        const int reader = ::open(path(fifo).c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);

        EXPECT_EQ(save(path(link), kBytes), "");

        EXPECT_EQ(readAll(reader), others ? "" : kBytes);
        ::close(reader);
        ASSERT_EQ(isLink(link), !others);  // read below only once it is no link to the FIFO
        if (others) {
            EXPECT_EQ(TempFolder::read(path(link)), kBytes);
        }
    }
}

// When the save syncs: only when it replaces a file, the file before the rename and the folder
// after it.

std::string watchedFile;
std::vector<bool> syncsAfterRename;  // for each sync, whether the new bytes were already there

int recordSync(int fd) {
    syncsAfterRename.push_back(TempFolder::read(watchedFile) == kBytes);
    return systemCalls.fsync(fd);
}

struct SyncCase {
    const char* name;
    std::string (*prepare)(const TempFolder&);  // the file to save to
    std::vector<bool> syncs;
};

void PrintTo(const SyncCase& c, std::ostream* out) {
    *out << c.name;
}

class AtomicFileSyncTest : public WriteIntoTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(AtomicFileSyncTest, SyncsOnlyWhenAFileIsReplaced) {
    watchedFile = GetParam().prepare(folder_);
    if (watchedFile.empty()) GTEST_SKIP() << "no device to use";
    syncsAfterRename.clear();
    detail::atomicFileCalls().fsync = recordSync;
    EXPECT_EQ(save(watchedFile, kBytes), "");
    EXPECT_EQ(syncsAfterRename, GetParam().syncs);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AtomicFileSyncTest,
    ::testing::Values(
        SyncCase{"NewFile", [](const TempFolder& f) { return f.file("new.bmp"); }, {}},
        SyncCase{"ReplacedFile",
                 [](const TempFolder& f) {
                     TempFolder::write(f.file("old.bmp"), "old");
                     return f.file("old.bmp");
                 },
                 {false, true}},
        SyncCase{"Device", [](const TempFolder& f) { return usableDevice(f, "null", 3); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc
