#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "OldLoader.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelBuffer.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"

namespace imageproc::testing {
namespace {

using codecs::DecodeResult;
using codecs::DecodeStatus;
using namespace std::string_literals;

LoadOptions desktop() {
    return {};
}

LoadOptions batch() {
    LoadOptions options;
    options.readStreams = true;
    options.limits.maxSide = 800;
    return options;
}

std::string smallGif() {
    return gifBytes(3, 2, {qRgb(1, 2, 3), qRgb(200, 100, 50)}, {0, 1, 1, 0, 0, 1});
}

class PictureLoader : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder_.file(name); }
    DecodeResult load(const std::string& file, const LoadOptions& options) {
        return LoadPicture(file, options, pixels_, bytes_);
    }
    // Loads in a thread and fails, instead of hanging, when the load does not end.
    DecodeResult loadFifo(const std::string& fifo, const LoadOptions& options) {
        auto loaded = std::async(std::launch::async, [&] { return load(fifo, options); });
        if (loaded.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ADD_FAILURE() << "the load waits for a writer";
            const int writer = ::open(fifo.c_str(), O_WRONLY);  // lets it end
            ::close(writer);
        }
        return loaded.get();
    }

    TempFolder folder_;
    PixelBuffer pixels_;
    ReadBuffer bytes_;
};

TEST_F(PictureLoader, refusesWhatIsNotAPictureFileWithItsReason) {
    writeFile(path("empty.gif"), "");
    ::mkdir(path("folder.gif").c_str(), 0755);
    for (const LoadOptions& options : {desktop(), batch()}) {
        EXPECT_EQ(load(path("empty.gif"), options).reason, "The file is empty, not a picture");
        EXPECT_EQ(load(path("folder.gif"), options).reason, "The file is a folder, not a picture");
        EXPECT_EQ(load(path("missing.gif"), options).reason, "No such file or directory");
        EXPECT_EQ(load("/dev/zero", options).reason, "The file is a device, not a picture");
    }
}

TEST_F(PictureLoader, reportsAFileItMayNotReadInTheSystemsWords) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may read any file";
    writeFile(path("locked.gif"), smallGif());
    ::chmod(path("locked.gif").c_str(), 0);
    EXPECT_EQ(load(path("locked.gif"), desktop()).reason, "Permission denied");
}

TEST_F(PictureLoader, neverWaitsForAFifoWithoutWriterInTheDesktopProgram) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(loadFifo(path("fifo"), desktop()).reason, "The file is not a regular file");
}

// The batch reads a FIFO as cat does: it waits for the writer, and a writer that comes late
// still gets all of its picture read, never an "empty" file.
TEST_F(PictureLoader, waitsForALateWriterInTheBatch) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string gif = smallGif();
    auto loaded = std::async(std::launch::async, [&] { return load(path("fifo"), batch()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int fd = ::open(path("fifo").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, gif.data(), gif.size()), static_cast<ssize_t>(gif.size()));
    ::close(fd);
    const DecodeResult result = loaded.get();
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(samePixels(pixels_, oldLoaderPixels(gif)));
}

TEST_F(PictureLoader, readsAFifoAsAStreamInTheBatch) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string gif = smallGif();
    std::thread writer([&] {
        const int fd = ::open(path("fifo").c_str(), O_WRONLY);
        ASSERT_EQ(::write(fd, gif.data(), gif.size()), static_cast<ssize_t>(gif.size()));
        ::close(fd);
    });
    // The writer may open it before or after the loader does; either way all of it arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const DecodeResult result = load(path("fifo"), batch());
    writer.join();
    ASSERT_TRUE(result.decoded()) << result.reason;
    EXPECT_TRUE(samePixels(pixels_, oldLoaderPixels(gif)));
}

// Writes the bytes into a pipe from a thread, and closes it.
class PipeWriter {
public:
    explicit PipeWriter(std::string bytes) : bytes_(std::move(bytes)) {
        std::signal(SIGPIPE, SIG_IGN);  // the reader may stop early
        if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
        thread_ = std::thread([this] {
            for (std::size_t at = 0; at < bytes_.size();) {
                const ssize_t n = ::write(fds_[1], bytes_.data() + at, bytes_.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(fds_[1]);
        });
    }
    ~PipeWriter() {
        ::close(fds_[0]);
        thread_.join();
    }
    int readEnd() const { return fds_[0]; }

private:
    std::string bytes_;
    int fds_[2] = {-1, -1};
    std::thread thread_;
};

TEST_F(PictureLoader, readsAPipeInTheBatchOnly) {
    const std::string gif = smallGif();
    {
        PipeWriter pipe(gif);
        const DecodeResult result = LoadPictureFrom(pipe.readEnd(), batch(), pixels_, bytes_);
        ASSERT_TRUE(result.decoded()) << result.reason;
        EXPECT_TRUE(samePixels(pixels_, oldLoaderPixels(gif)));
    }
    PipeWriter pipe(gif);
    EXPECT_EQ(LoadPictureFrom(pipe.readEnd(), desktop(), pixels_, bytes_).reason,
              "The file is not a regular file");
}

TEST_F(PictureLoader, refusesAFileLargerThanAnyPictureWithinTheLimit) {
    const LoadOptions options = batch();
    const std::int64_t limit = maxPictureFileBytes(options.limits);
    const std::string expected = "The file is too large to be a picture: it holds more than " +
                                 std::to_string(limit / (1024 * 1024)) + " MB";
    {  // a regular file, from its size
        std::string bytes = smallGif();
        writeFile(path("huge.gif"), bytes);
        ASSERT_EQ(::truncate(path("huge.gif").c_str(), limit + 1), 0);
        EXPECT_EQ(load(path("huge.gif"), options).reason, expected);
        EXPECT_LT(bytes_.capacity(), 1000u);  // refused before it was read
    }
    std::string stream = smallGif();
    stream.resize(static_cast<std::size_t>(limit) + 1);
    PipeWriter pipe(stream);
    EXPECT_EQ(LoadPictureFrom(pipe.readEnd(), options, pixels_, bytes_).reason, expected);
}

TEST_F(PictureLoader, passesTheLimitsToTheDecoders) {
    writeFile(path("claims.gif"), gifClaiming(8192, 8192));
    const DecodeResult result = load(path("claims.gif"), batch());
    EXPECT_EQ(result.status, DecodeStatus::Oversized);
    EXPECT_EQ(result.width, 8192);
}

TEST_F(PictureLoader, reusesItsByteBufferWithoutGrowingBeyondNeed) {
    const std::string small = smallGif();
    const std::string large = gifBytes(60, 50, {qRgb(9, 9, 9)}, std::vector<std::uint8_t>(3000, 0));
    writeFile(path("small.gif"), small);
    writeFile(path("large.gif"), large);
    ASSERT_TRUE(load(path("small.gif"), desktop()).decoded());
    EXPECT_LE(bytes_.capacity(), small.size() + 1);
    ASSERT_TRUE(load(path("large.gif"), desktop()).decoded());
    const std::uint8_t* memory = bytes_.data();
    ASSERT_TRUE(load(path("small.gif"), desktop()).decoded());
    EXPECT_EQ(bytes_.data(), memory);
    EXPECT_EQ(bytes_.size(), small.size());
    EXPECT_TRUE(samePixels(pixels_, oldLoaderPixels(small)));
}

struct Unknown {
    const char* name;
    std::string bytes;
    std::string reason;
};

void PrintTo(const Unknown& c, std::ostream* os) {
    *os << c.name;
}

class UnknownFormat : public ::testing::TestWithParam<Unknown> {};

TEST_P(UnknownFormat, isNamedFromItsFirstBytes) {
    PixelBuffer pixels;
    const DecodeResult result = DecodePicture(asBytes(GetParam().bytes), {}, pixels);
    EXPECT_EQ(result.status, DecodeStatus::Unrecognised);
    EXPECT_EQ(result.reason, GetParam().reason);
}

const std::string kNotOurs = "The file is not a picture this program reads";

INSTANTIATE_TEST_SUITE_P(
    Loader, UnknownFormat,
    ::testing::Values(
        Unknown{"tiffLittleEndian", "II*\0\x08\0\0\0\0\0"s,
                kNotOurs + ": it seems to be a TIFF picture"},
        Unknown{"tiffBigEndian", "MM\0*\0\0\0\x08"s, kNotOurs + ": it seems to be a TIFF picture"},
        Unknown{"webp", "RIFF\x10\0\0\0WEBPVP8 "s, kNotOurs + ": it seems to be a WebP picture"},
        Unknown{"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n",
                kNotOurs + ": it seems to be a PDF document"},
        Unknown{"zip", "PK\3\4\x14\0\0\0"s, kNotOurs + ": it seems to be a ZIP archive"},
        Unknown{"text", "width=800\nheight=600\n", kNotOurs + ": it seems to be text"},
        Unknown{
            "oldGif", "GIF86a\1\0\1\0"s,
            kNotOurs + ": it seems to be a GIF picture of a version this program does not read"},
        Unknown{"shortBinary", "\x01\x02", kNotOurs},
        Unknown{"binary", "\x00\x9F\x01\x02\x03"s, kNotOurs}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::testing
