// Whether a failed save means a full disk, decided from the system's error number: the system
// calls of the atomic writer are replaced, one of them failing as a full disk, a used-up quota
// or another trouble would make it fail.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/Worker.h"
#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"
#include "support/QtPixels.h"
#include "support/TempFolder.h"

namespace imageproc::cli {
namespace {

using testing::TempFolder;

detail::AtomicFileCalls systemCalls;
int failure = 0;  // the error number the replaced call fails with

ssize_t failingWrite(int, const void*, std::size_t) {
    errno = failure;
    return -1;
}
ssize_t failingWriteAt(int, const void*, std::size_t, off_t) {
    errno = failure;
    return -1;
}

// The second sync of a replacement is its folder's, after the rename.
int syncs = 0;
int failingFolderSync(int fd) {
    if (++syncs < 2) return systemCalls.fsync(fd);
    errno = failure;
    return -1;
}

struct SaveFailure {
    const char* name;
    int error;
    const char* output;  // BMP through Save Image; PNG and JPEG through their encoders
    bool replacing;      // an old file is there: its folder is synced after the rename
    Ending ending;
};

void PrintTo(const SaveFailure& c, std::ostream* out) {
    *out << c.name;
}

class DiskFull : public ::testing::TestWithParam<SaveFailure> {
protected:
    void SetUp() override {
        systemCalls = detail::atomicFileCalls();
        fileCalls = detail::fileWriteCalls();
    }
    void TearDown() override {
        detail::atomicFileCalls() = systemCalls;
        detail::fileWriteCalls() = fileCalls;
    }
    detail::FileWriteCalls fileCalls{};
    TempFolder folder;
};

TEST_P(DiskFull, IsTheErrorNumbersOfNoRoomAndOfAQuota) {
    const SaveFailure& c = GetParam();
    const std::string input = testing::writePatternBitmap(folder.file("in.bmp"), 12, 9);
    const std::string output = folder.file(c.output);
    if (c.replacing) TempFolder::write(output, "the old picture");
    failure = c.error;
    syncs = 0;
    if (c.replacing) {
        detail::atomicFileCalls().fsync = failingFolderSync;
    } else {
        detail::atomicFileCalls().write = failingWrite;
        // The encoders write their rows into the output file as they make them.
        detail::fileWriteCalls() = {failingWrite, failingWriteAt};
    }

    std::ostringstream lines;
    EXPECT_EQ(runSession(input, output, {{"smooth", ""}}, lines), c.ending);
    const std::string said = lines.str();
    EXPECT_EQ(said.rfind("imageproc-cli: " + output + ": ", 0), 0u) << said;
    EXPECT_NE(said.find(std::string(std::strerror(c.error)) + "\n"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DiskFull,
    ::testing::Values(
        SaveFailure{"no_room_bmp", ENOSPC, "out.bmp", false, Ending::DiskFull},
        SaveFailure{"no_room_png", ENOSPC, "out.png", false, Ending::DiskFull},
        SaveFailure{"quota_bmp", EDQUOT, "out.bmp", false, Ending::DiskFull},
        SaveFailure{"quota_jpeg", EDQUOT, "out.jpg", false, Ending::DiskFull},
        SaveFailure{"io_error_bmp", EIO, "out.bmp", false, Ending::OutputFailed},
        SaveFailure{"too_large_png", EFBIG, "out.png", false, Ending::OutputFailed},
        // Written, but the folder's flush found no room: the disk is full all the
        // same, and the next picture would not fit either.
        SaveFailure{"no_room_at_the_folders_flush", ENOSPC, "out.bmp", true, Ending::DiskFull},
        SaveFailure{"io_error_at_the_folders_flush", EIO, "out.bmp", true, Ending::OutputFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::cli
