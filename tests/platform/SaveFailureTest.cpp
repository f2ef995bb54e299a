#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "SaveStandIns.h"
#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

// What a failed sync leaves, and the words each end of a save is told in.

namespace imageproc {
namespace {

using testing::save;
using testing::systemCalls;
using testing::TempFolder;

int syncsSeen = 0;
int failingSync = 0;  // which sync fails with EIO, from 1

int failOneSync(int fd) {
    if (++syncsSeen == failingSync) {
        errno = EIO;
        return -1;
    }
    return systemCalls.fsync(fd);
}

struct SyncFailure {
    const char* name;
    int sync;              // a replacement syncs the file, then its folder after the rename
    std::string result;    // as save() reads it
    std::string contents;  // of the file afterwards
};

// The error number comes with the reason, for callers that decide by it.
TEST(WriteResult, CarriesTheErrorNumberOfTheCallThatFailed) {
    systemCalls = detail::atomicFileCalls();
    TempFolder folder;
    const std::string file = folder.file("old.bmp");
    TempFolder::write(file, "the old picture");
    for (const int sync : {1, 2}) {
        syncsSeen = 0;
        failingSync = sync;
        detail::atomicFileCalls().fsync = failOneSync;
        const WriteResult result = writeFileAtomically(file, "the new picture");
        detail::atomicFileCalls() = systemCalls;
        EXPECT_EQ(result.error, EIO) << "sync " << sync;
    }
    EXPECT_EQ(writeFileAtomically(file, "again").error, 0);
    EXPECT_EQ(writeFileAtomically(folder.file("none/a.bmp"), "x").error, ENOENT);
    EXPECT_EQ(writeFileAtomically("", "x").error, 0) << "refused before any call";
}

void PrintTo(const SyncFailure& c, std::ostream* out) {
    *out << c.name;
}

class SyncFailureTest : public ::testing::TestWithParam<SyncFailure> {
protected:
    void SetUp() override { systemCalls = detail::atomicFileCalls(); }
    void TearDown() override { detail::atomicFileCalls() = systemCalls; }
    TempFolder folder_;
};

TEST_P(SyncFailureTest, SaysWhatTheFileHolds) {
    const std::string file = folder_.file("old.bmp");
    TempFolder::write(file, "the old picture");
    syncsSeen = 0;
    failingSync = GetParam().sync;
    detail::atomicFileCalls().fsync = failOneSync;

    EXPECT_EQ(save(file, "the new picture"), GetParam().result);
    EXPECT_EQ(TempFolder::read(file), GetParam().contents);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()),
                            std::filesystem::directory_iterator()),
              1);
}

INSTANTIATE_TEST_SUITE_P(Syncs, SyncFailureTest,
                         ::testing::Values(SyncFailure{"FileBeforeTheRename", 1,
                                                       "Input/output error", "the old picture"},
                                           SyncFailure{"FolderAfterTheRename", 2,
                                                       "written, not durable: Input/output error",
                                                       "the new picture"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The words the desktop program shows and the filter file's save reports; the reasons alone
// name no file.
TEST(WriteResult, MessageNamesTheFileAndSaysWhatItHolds) {
    using State = WriteResult::State;
    EXPECT_EQ(WriteResult{}.messageFor("out.bmp"), "");
    EXPECT_EQ((WriteResult{State::NotWritten, "No space left on device"}.messageFor("out.bmp")),
              "Cannot write out.bmp: No space left on device");
    EXPECT_EQ((WriteResult{State::NotWritten, "the file has no name"}.messageFor("")),
              "Cannot write a file without a name");
    EXPECT_EQ((WriteResult{State::NotDurable, "Input/output error"}.messageFor("out.bmp")),
              "out.bmp was written, but its folder could not be flushed to disk, so a crash could "
              "still bring back the old file: Input/output error");
}

}  // namespace
}  // namespace imageproc
