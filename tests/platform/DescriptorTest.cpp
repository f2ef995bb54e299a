#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/Stop.h"
#include "support/TempFolder.h"

namespace imageproc {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

class DescriptorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        stop::prepare();
    }
    void TearDown() override { stop::detail::forget(); }

    std::string path(const std::string& name) const { return folder_.file(name); }

    // Runs the wait in a thread, asks for a stop once it has waited a while, and gives what the
    // wait returned; a wait that the stop does not end fails the test instead of hanging it.
    static int stoppedWait(const std::function<int()>& wait) {
        auto result = std::async(std::launch::async, wait);
        if (result.wait_for(200ms) != std::future_status::timeout) {
            ADD_FAILURE() << "ended without waiting";
            return result.get();
        }
        stop::request(SIGTERM);
        if (result.wait_for(5s) == std::future_status::timeout) {
            ADD_FAILURE() << "the stop did not end the wait";
            std::abort();
        }
        return result.get();
    }

    TempFolder folder_;
};

// What each reader opens, and that nothing waits to be opened.
struct OpenCase {
    const char* name;
    std::string file;  // "fifo", "folder", "plain" in the test's folder, or a path of the system
    Readable what;
    bool opened;
    FileKind kind;
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenToReadTest : public DescriptorTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenToReadTest, OpensOnlyWhatTheReaderReads) {
    const OpenCase& c = GetParam();
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    TempFolder::write(path("plain"), "bytes");
    const std::string file = c.file.starts_with('/') ? c.file : path(c.file);

    auto opened = std::async(std::launch::async, [&] { return openToRead(file, c.what); });
    ASSERT_NE(opened.wait_for(5s), std::future_status::timeout) << "waits to open " << file;
    const OpenedFile result = opened.get();

    EXPECT_EQ(result.fd.valid(), c.opened);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.error, 0);
    if (result.fd.valid()) {
        EXPECT_NE(::fcntl(result.fd.get(), F_GETFD) & FD_CLOEXEC, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenToReadTest,
    ::testing::Values(
        OpenCase{"FileForEveryReader", "plain", Readable::Files, true, FileKind::Regular},
        OpenCase{"FifoRefusedToFileReaders", "fifo", Readable::Files, false, FileKind::Stream},
        OpenCase{"FifoOpenedAtOnceForStreams", "fifo", Readable::FilesAndStreams, true,
                 FileKind::Stream},
        OpenCase{"FolderNeverOpenedForFiles", "folder", Readable::FilesAndStreams, false,
                 FileKind::Folder},
        OpenCase{"DeviceNeverOpenedForFiles", "/dev/zero", Readable::Files, false,
                 FileKind::Device},
        OpenCase{"DeviceNeverOpenedForStreams", "/dev/zero", Readable::FilesAndStreams, false,
                 FileKind::Device},
        OpenCase{"AnythingOpensADevice", "/dev/null", Readable::Anything, true, FileKind::Device},
        OpenCase{"AnythingOpensAFifo", "fifo", Readable::Anything, true, FileKind::Stream}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DescriptorTest, MissingFileGivesTheSystemsReason) {
    for (const Readable what : {Readable::Files, Readable::Anything}) {
        const OpenedFile file = openToRead(path("missing"), what);
        EXPECT_FALSE(file.fd.valid());
        EXPECT_EQ(file.error, ENOENT);
    }
}

// A FIFO opened at once still reads as cat reads it: its writer's bytes, never an early end.
TEST_F(DescriptorTest, ReadAllOfAFifoWaitsForALateWriter) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const OpenedFile file = openToRead(path("fifo"), Readable::FilesAndStreams);
    ASSERT_TRUE(file.fd.valid());
    std::thread writer([&] {
        std::this_thread::sleep_for(200ms);
        TempFolder::write(path("fifo"), std::string(200000, 'f'));
    });
    ReadBuffer bytes;
    EXPECT_EQ(readAll(file.fd.get(), bytes, 1 << 20), 0);
    writer.join();
    EXPECT_EQ(bytes.size(), 200000u);
    EXPECT_TRUE(std::ranges::all_of(bytes.bytes(), [](std::uint8_t b) { return b == 'f'; }));
}

TEST_F(DescriptorTest, ReadAllRefusesMoreThanTheLimit) {
    TempFolder::write(path("plain"), std::string(1001, 'x'));
    TempFolder::write(path("exact"), std::string(1000, 'x'));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);
    ASSERT_EQ(writeAll(writeEnd.get(), std::string(1001, 'x')), 0);
    writeEnd.reset();

    ReadBuffer bytes;
    EXPECT_EQ(readAll(openToRead(path("plain"), Readable::Files).fd.get(), bytes, 1000), EFBIG);
    EXPECT_EQ(readAll(readEnd.get(), bytes, 1000), EFBIG);
    EXPECT_EQ(readAll(openToRead(path("exact"), Readable::Files).fd.get(), bytes, 1000), 0);
    EXPECT_EQ(bytes.size(), 1000u);
}

// Every wait ends with EINTR once the process is asked to stop.

TEST_F(DescriptorTest, StopEndsAReadThatWaitsForAWriter) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const OpenedFile file = openToRead(path("fifo"), Readable::FilesAndStreams);
    ASSERT_TRUE(file.fd.valid());
    EXPECT_EQ(stoppedWait([&] {
                  ReadBuffer bytes;
                  return readAll(file.fd.get(), bytes, 1000);
              }),
              EINTR);
}

TEST_F(DescriptorTest, StopEndsAReadOfABlockingPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const Descriptor readEnd(ends[0]);
    const Descriptor writeEnd(ends[1]);
    EXPECT_EQ(stoppedWait([&] {
                  char buffer[16];
                  std::size_t got = 0;
                  return readSome(readEnd.get(), buffer, got);
              }),
              EINTR);
}

class WriteIntoPipeTest : public DescriptorTest, public ::testing::WithParamInterface<bool> {
protected:
    // A pipe whose writing end is non-blocking or not, as the parameter says.
    void SetUp() override {
        DescriptorTest::SetUp();
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        readEnd_.reset(ends[0]);
        writeEnd_.reset(ends[1]);
        if (GetParam()) {
            ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
        }
    }
    Descriptor readEnd_;
    Descriptor writeEnd_;
};

TEST_P(WriteIntoPipeTest, StopEndsAWriteNobodyReads) {
    const std::string bytes(1 << 20, 'w');  // more than a pipe holds
    EXPECT_EQ(stoppedWait([&] { return writeAll(writeEnd_.get(), bytes); }), EINTR);
}

TEST_P(WriteIntoPipeTest, EveryByteArrivesAtASlowReader) {
    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 / 5);
    auto read = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(100ms);
        ReadBuffer got;
        EXPECT_EQ(readAll(readEnd_.get(), got, 4 << 20), 0);
        return std::vector<std::uint8_t>(got.bytes().begin(), got.bytes().end());
    });
    EXPECT_EQ(writeAll(writeEnd_.get(), bytes), 0);
    writeEnd_.reset();
    const std::vector<std::uint8_t> got = read.get();
    EXPECT_TRUE(got == std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST_P(WriteIntoPipeTest, ReaderThatHasGoneIsABrokenPipe) {
    readEnd_.reset();
    EXPECT_EQ(writeAll(writeEnd_.get(), "bytes"), EPIPE);
}

INSTANTIATE_TEST_SUITE_P(Blocking, WriteIntoPipeTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "NonBlocking" : "Blocking");
                         });

}  // namespace
}  // namespace imageproc
