// Allocations of a megabyte or more fail while `starved` is set: the sessions' large blocks
// (the store, the pixel buffers, a picture file's bytes) cannot be had, as under a tight
// `ulimit -v`. And the allocation numbered `failAt` fails, wherever it is made, to try every
// one the program makes. Built without the sanitizers, whose allocator this replacement would
// bypass.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Program.h"
#include "cli/Worker.h"
#include "platform/PictureFile.h"
#include "platform/picture/LargeMemory.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "support/ReplacedNew.h"
#include "support/TempFolder.h"

namespace {

std::atomic<bool> starved{false};
constexpr std::size_t kLarge = 1 << 20;
std::atomic<long> failAt{0};  // 0: none
std::atomic<long> made{0};    // allocations counted while failAt is set

bool refuses(std::size_t size) {
    if (starved && size >= kLarge) return true;
    if (failAt > 0 && ++made == failAt) return true;
    return false;
}
const bool newReplaced = (imageproc::testing::refuseAllocations(refuses), true);

// Picture-sized blocks are mapped rather than taken from operator new.
void* starvedMap(std::size_t length) {
    if (starved) return MAP_FAILED;
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}
const bool mapReplaced = (imageproc::large_memory::detail::mapCall() = starvedMap, true);

}  // namespace

namespace imageproc::cli {
namespace {

using testing::TempFolder;

class OutOfMemory : public ::testing::Test {
protected:
    std::string picture(const std::string& name, int width, int height) {
        return testing::writePatternBitmap(folder.file(name), width, height);
    }
    void TearDown() override {
        starved = false;
        failAt = 0;
    }

    TempFolder folder;
    std::ostringstream messages;
};

// An input that cannot get its memory is refused with "not enough memory", nothing is written
// for it, and the next input, with memory again, is processed as if it were the first.
TEST_F(OutOfMemory, AnInputIsRefusedAndTheBatchGoesOn) {
    // A band of a picture this wide holds more than a megabyte of records.
    const std::string large = picture("large.bmp", 30000, 40);
    const std::string small = picture("small.bmp", 30, 20);
    ASSERT_EQ(runSession(small, folder.file("alone.bmp"), {{"smooth", ""}}, messages),
              Ending::Saved);

    Worker worker;
    ASSERT_EQ(runSession(worker, small, folder.file("first.bmp"), {{"smooth", ""}}, messages),
              Ending::Saved);
    starved = true;
    EXPECT_EQ(runSession(worker, large, folder.file("large-out.bmp"), {{"smooth", ""}}, messages,
                         {.name = "large.bmp"}),
              Ending::OutputFailed);
    starved = false;
    EXPECT_NE(messages.str().find("imageproc-cli: large.bmp: not enough memory\n"),
              std::string::npos)
        << messages.str();
    EXPECT_FALSE(std::filesystem::exists(folder.file("large-out.bmp")));

    EXPECT_EQ(runSession(worker, small, folder.file("after.bmp"), {{"smooth", ""}}, messages),
              Ending::Saved);
    EXPECT_EQ(TempFolder::read(folder.file("after.bmp")),
              TempFolder::read(folder.file("alone.bmp")));
}

// A GIF is decoded whole, into memory of the picture's size: when that cannot be had the input
// counts with the outputs not made ("not enough memory" is not the picture's fault), never as a
// picture refused.
TEST_F(OutOfMemory, APictureDecodedWholeWithoutItsMemoryIsNotRefused) {
    const std::string gif = folder.file("whole.gif");
    testing::writeFile(gif, testing::gifBytes(1000, 500, {0xFF102030, 0xFFA0B0C0},
                                              std::vector<std::uint8_t>(1000 * 500, 1)));
    Worker worker;  // its session made while there is memory
    ASSERT_EQ(runSession(worker, picture("small.bmp", 30, 20), folder.file("small-out.bmp"), {},
                         messages),
              Ending::Saved);
    starved = true;
    EXPECT_EQ(runSession(worker, gif, folder.file("whole.bmp"), {{"smooth", ""}}, messages),
              Ending::OutputFailed);
    starved = false;
    EXPECT_EQ(messages.str(), "imageproc-cli: " + gif + ": not enough memory\n");
    EXPECT_EQ(runSession(worker, gif, folder.file("whole.bmp"), {{"smooth", ""}}, messages),
              Ending::Saved);
}

// A worker that cannot even make its session reports the same, and tries again next time.
TEST_F(OutOfMemory, AWorkerWithoutItsSessionRefusesTheInput) {
    const std::string small = picture("small.bmp", 30, 20);
    Worker worker;
    starved = true;
    EXPECT_EQ(runSession(worker, small, folder.file("out.bmp"), {}, messages),
              Ending::OutputFailed);
    starved = false;
    EXPECT_EQ(messages.str(), "imageproc-cli: " + small + ": not enough memory\n");
    EXPECT_EQ(runSession(worker, small, folder.file("out.bmp"), {}, messages), Ending::Saved);
}

// Whichever allocation fails, in the arguments, counting the processors, the list, the jobs or a
// session, the program ends with a line saying so and status 1, or goes through: never an
// uncaught exception, which would end it with an abort.
TEST_F(OutOfMemory, EveryAllocationThatFailsGivesAMessageAndStatusOne) {
    const std::string list = folder.file("list");
    testing::writeFile(list, picture("a.bmp", 12, 9) + "\n" + picture("b.bmp", 9, 12) + "\n");
    const std::string out = folder.file("out");
    const std::string filter = folder.file("first.flr");
    const std::vector<std::vector<std::string>> runs{
        {"imageproc-cli", "--inputs-from", list, "--output-dir", out, "smooth"},
        {"imageproc-cli", folder.file("a.bmp"), "-o", folder.file("a.png"), "-v", "emboss"},
        {"imageproc-cli", "--save-filter", filter},
    };
    for (const std::vector<std::string>& words : runs) {
        std::vector<const char*> argv;
        for (const std::string& word : words)
            argv.push_back(word.c_str());
        const auto run = [&](std::ostringstream& said) {
            return runProgram(static_cast<int>(argv.size()), argv.data(), said);
        };
        // How many allocations a whole run makes, give or take what the threads do.
        made = 0;
        failAt = 1L << 40;
        std::ostringstream first;
        ASSERT_EQ(run(first), 0) << first.str();
        const long total = made;
        ASSERT_GT(total, 10);
        for (long n = 1; n <= total + 10; ++n) {
            made = 0;
            failAt = n;
            std::ostringstream said;
            const int status = run(said);
            failAt = 0;
            ASSERT_TRUE(status == 0 || status == 1) << words[1] << ", allocation " << n;
            if (status == 1) {
                ASSERT_NE(said.str().find("not enough memory"), std::string::npos)
                    << words[1] << ", allocation " << n << ": " << said.str();
            }
        }
    }
}

}  // namespace
}  // namespace imageproc::cli
