// A picture file's bytes in pieces: a regular file read where it lies, a FIFO or a pipe copied
// first, and what is refused in the loader's words.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Stop.h"
#include "platform/picture/PictureInput.h"
#include "support/FifoWriter.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"

namespace imageproc::testing {
namespace {

using codecs::openPictureInput;
using codecs::PictureInput;

// Bytes that differ at every offset within a few hundred kilobytes.
std::string numbered(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string readAt(const PictureInput& input, std::int64_t offset, std::size_t count) {
    std::vector<std::uint8_t> into(count);
    const std::int64_t got = input.read(offset, into);
    if (got < 0) return "(failed)";
    return {reinterpret_cast<const char*>(into.data()), static_cast<std::size_t>(got)};
}

// Reads from the end backwards and at the start: a copy that kept only a stream's order would
// not give them.
void expectHolds(const PictureInput& input, const std::string& bytes) {
    ASSERT_EQ(input.size(), static_cast<std::int64_t>(bytes.size()));
    const auto size = static_cast<std::int64_t>(bytes.size());
    EXPECT_EQ(readAt(input, size - 1000, 1000), bytes.substr(bytes.size() - 1000));
    EXPECT_EQ(readAt(input, size - 10, 100), bytes.substr(bytes.size() - 10)) << "short at the end";
    EXPECT_EQ(readAt(input, size, 10), "") << "nothing past the end";
    EXPECT_EQ(readAt(input, 123457, 70000), bytes.substr(123457, 70000));
    EXPECT_EQ(readAt(input, 0, bytes.size()), bytes);
}

class PictureInputTest : public ::testing::Test {
protected:
    TempFolder folder_;
    const std::string bytes_ = numbered(300 * 1024);  // more than a pipe holds
};

TEST_F(PictureInputTest, ARegularFileIsReadWhereItLies) {
    writeFile(folder_.file("picture"), bytes_);
    const codecs::OpenedInput opened = openPictureInput(folder_.file("picture"));
    ASSERT_TRUE(opened.result.decoded()) << opened.result.reason;
    expectHolds(*opened.input, bytes_);
    // Read where it lies: what changes in the file afterwards is what is read.
    writeFile(folder_.file("picture"), std::string(bytes_.size(), 'x'));
    EXPECT_EQ(readAt(*opened.input, 5, 3), "xxx");
}

TEST_F(PictureInputTest, AFifoIsCopiedAsItIsWrittenAndReadAtAnyOffset) {
    ASSERT_EQ(::mkfifo(folder_.file("fifo").c_str(), 0600), 0);
    FifoWriter writer(folder_.file("fifo"), bytes_);
    const codecs::OpenedInput opened = openPictureInput(folder_.file("fifo"));
    EXPECT_TRUE(writer.finish());
    ASSERT_TRUE(opened.result.decoded()) << opened.result.reason;
    expectHolds(*opened.input, bytes_);
}

TEST_F(PictureInputTest, AnOpenDescriptorStaysOpenAndIsNotMoved) {
    ASSERT_EQ(::mkfifo(folder_.file("fifo").c_str(), 0600), 0);
    FifoWriter writer(folder_.file("fifo"), bytes_);
    const int fifo = ::open(folder_.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const codecs::OpenedInput opened = openPictureInput(fifo);
    EXPECT_TRUE(writer.finish());
    ASSERT_TRUE(opened.result.decoded()) << opened.result.reason;
    expectHolds(*opened.input, bytes_);
    EXPECT_EQ(::close(fifo), 0) << "the caller's descriptor was closed";

    writeFile(folder_.file("picture"), bytes_);
    const int file = ::open(folder_.file("picture").c_str(), O_RDONLY);
    ASSERT_EQ(::lseek(file, 1000, SEEK_SET), 1000);
    {
        const codecs::OpenedInput regular = openPictureInput(file);
        ASSERT_TRUE(regular.result.decoded()) << regular.result.reason;
        expectHolds(*regular.input, bytes_);  // the whole file, whatever the offset
    }
    EXPECT_EQ(::lseek(file, 0, SEEK_CUR), 1000) << "the caller's offset moved";
    EXPECT_EQ(::close(file), 0);
}

TEST_F(PictureInputTest, AStopEndsTheWaitForAStreamsWriter) {
    stop::prepare();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "BM", 2), 2);  // a writer that never ends
    stop::request(SIGTERM);
    const codecs::OpenedInput opened = openPictureInput(fds[0]);
    stop::detail::forget();
    EXPECT_EQ(opened.result.reason, "Interrupted system call");
    EXPECT_EQ(opened.input, nullptr);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(PictureInputTest, RefusesWhatTheLoaderRefusesInItsWords) {
    writeFile(folder_.file("empty"), "");
    writeFile(folder_.file("secret"), "BM");
    ::chmod(folder_.file("secret").c_str(), 0);
    const bool readable = ::access(folder_.file("secret").c_str(), R_OK) == 0;  // as root
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder_.path().string(), "The file is a folder, not a picture"},
        {"/dev/null", "The file is a device, not a picture"},
        {folder_.file("empty"), "The file is empty, not a picture"},
        {folder_.file("missing"), "No such file or directory"},
        {folder_.file("secret"), readable ? "" : "Permission denied"},
    };
    for (const auto& c : cases) {
        if (c.reason.empty()) continue;
        SCOPED_TRACE(c.path);
        const codecs::OpenedInput opened = openPictureInput(c.path);
        EXPECT_FALSE(opened.result.decoded());
        EXPECT_EQ(opened.result.reason, c.reason);
        EXPECT_EQ(opened.input, nullptr);
    }
    // An empty stream as an empty file.
    ASSERT_EQ(::mkfifo(folder_.file("fifo").c_str(), 0600), 0);
    FifoWriter writer(folder_.file("fifo"), "");
    EXPECT_EQ(openPictureInput(folder_.file("fifo")).result.reason,
              "The file is empty, not a picture");
}

TEST(MemoryInput, ReadsAtOffsetsAndStopsAtTheEnd) {
    const std::string bytes = "0123456789";
    const codecs::MemoryInput input(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    EXPECT_EQ(input.size(), 10);
    EXPECT_EQ(readAt(input, 3, 4), "3456");
    EXPECT_EQ(readAt(input, 8, 4), "89");
    EXPECT_EQ(readAt(input, 10, 4), "");
    EXPECT_EQ(readAt(input, 12, 4), "");
    EXPECT_EQ(readAt(input, -1, 4), "(failed)");
}

}  // namespace
}  // namespace imageproc::testing
