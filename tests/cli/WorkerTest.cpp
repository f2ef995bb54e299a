#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Worker.h"
#include "commands/Session.h"
#include "platform/PictureFile.h"
#include "platform/picture/PixelBuffer.h"
#include "support/FilterFiles.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "support/TempFolder.h"

namespace imageproc::cli {
namespace {

using testing::TempFolder;

class WorkerTest : public ::testing::Test {
protected:
    std::string picture(const std::string& name, int width, int height) {
        return testing::writePatternBitmap(folder.file(name), width, height);
    }

    // 3 x 3, divisor 1, bias 0, an edge kernel.
    std::string edgeFilter() {
        std::array<std::string, 25> weights;
        weights.fill("0");
        weights[7] = "-8";
        weights[12] = "8";
        return testing::writeFilterFile(folder.file("edge.FLR"),
                                        testing::filterFields("3", "1", "0", weights));
    }

    TempFolder folder;
};

struct StepsCase {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const StepsCase& c, std::ostream* os) {
    *os << c.name;
}

class FreshStart : public WorkerTest, public ::testing::WithParamInterface<StepsCase> {};

// A small picture after a large one, and after a failed input, in one worker: every pixel the
// small one's commands can read (the store, Picture1, the work surface, the random sequence,
// the custom filter dialog) is as at a program start, so its output is byte for byte that of a
// worker that never saw the others.
TEST_P(FreshStart, EveryInputGivesTheBytesOfAFreshProgram) {
    std::vector<Step> steps = GetParam().steps;
    for (Step& step : steps) {
        if (step.name == "custom") step.argument = edgeFilter();
    }
    const std::string large = picture("large.bmp", 90, 70);
    const std::string small = picture("small.bmp", 23, 17);
    const std::string notAPicture = folder.file("notes.txt");
    testing::writeFile(notAPicture, "no picture here");

    std::ostringstream messages;
    ASSERT_EQ(runSession(small, folder.file("alone.bmp"), steps, messages), Ending::Saved)
        << messages.str();

    Worker worker;
    EXPECT_EQ(runSession(worker, large, folder.file("large-out.bmp"), steps, messages),
              Ending::Saved);
    EXPECT_EQ(runSession(worker, notAPicture, folder.file("none.bmp"), steps, messages),
              Ending::InputRefused);
    EXPECT_EQ(runSession(worker, small, folder.file("after.bmp"), steps, messages), Ending::Saved);
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.bmp")));

    const std::string alone = TempFolder::read(folder.file("alone.bmp"));
    ASSERT_FALSE(alone.empty());
    EXPECT_TRUE(TempFolder::read(folder.file("after.bmp")) == alone)
        << "the small picture's output depends on the inputs before it";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FreshStart,
    ::testing::Values(StepsCase{"read_in_only", {}}, StepsCase{"smooth", {{"smooth", ""}}},
                      StepsCase{"emboss", {{"emboss", ""}}},
                      StepsCase{"diffuse", {{"diffuse", ""}}},
                      StepsCase{"pixelize", {{"pixelize", ""}}},
                      StepsCase{"custom", {{"custom", ""}}},
                      StepsCase{"diffuse_pixelize_sharpen",
                                {{"diffuse", ""}, {"pixelize", ""}, {"sharpen", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Once a worker has seen its largest picture, later inputs take no fresh pixel memory.
TEST_F(WorkerTest, InputsReuseTheWorkersPixelMemory) {
    const std::vector<Step> steps{{"smooth", ""}, {"pixelize", ""}, {"diffuse", ""}};
    const std::string large = picture("large.bmp", 400, 300);
    const std::vector<std::string> later{picture("a.bmp", 120, 80), large, picture("b.bmp", 7, 300),
                                         picture("c.bmp", 400, 3)};
    std::ostringstream messages;
    Worker worker;
    for (int warmUp = 0; warmUp < 2; ++warmUp)
        ASSERT_EQ(runSession(worker, large, folder.file("out.bmp"), steps, messages),
                  Ending::Saved);

    const std::uint64_t before = PixelBuffer::allocationCount();
    for (int round = 0; round < 3; ++round) {
        for (const std::string& input : later)
            ASSERT_EQ(runSession(worker, input, folder.file("out.bmp"), steps, messages),
                      Ending::Saved);
    }
    EXPECT_EQ(PixelBuffer::allocationCount(), before) << "pixel memory taken afresh per input";
}

// A worker holds the pixels of one picture and of the picture box, nothing more: its filter runs
// paint the picture itself, and each input is decoded into the memory the input before showed.
TEST_F(WorkerTest, HoldsOnePictureAndThePictureBox) {
    const std::vector<Step> steps{{"smooth", ""}, {"diffuse", ""}, {"pixelize", ""}};
    const std::string input = picture("picture.bmp", 400, 300);
    std::ostringstream messages;
    const std::uint64_t before = PixelBuffer::allocationCount();
    Worker worker;
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(runSession(worker, input, folder.file("out.bmp"), steps, messages),
                  Ending::Saved);
    EXPECT_EQ(PixelBuffer::allocationCount() - before, 2u);
}

// How many of the pages that lie wholly inside [begin, begin + bytes) are in memory.
std::size_t residentPages(const void* begin, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t from = (start + page - 1) / page * page;
    const std::uintptr_t to = (start + bytes) / page * page;
    std::vector<unsigned char> resident((to - from) / page);
    if (::mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return resident.size();
    }
    return static_cast<std::size_t>(
        std::count_if(resident.begin(), resident.end(), [](unsigned char in) { return in & 1; }));
}

// A picture goes through the worker in bands of rows: no input, refused or saved, custom filter
// included, touches a page of the store, which only the custom filter dialog's settings beside
// it are used from. On a machine with many processors every one of them starts a worker.
TEST_F(WorkerTest, NoInputTouchesAPageOfTheStore) {
    if (IMAGEPROC_SANITIZED)
        GTEST_SKIP() << "the sanitizers' allocator lays out memory its own way";
    const std::string notAPicture = folder.file("notes.txt");
    testing::writeFile(notAPicture, "no picture here");
    const std::string filter = testing::writeFilterFile(
        folder.file("k.FLR"),
        testing::filterFields("5", "3", "7",
                              {"1", "0", "0", "0", "0", "0",  "2", "0", "0", "0", "0", "0", "1",
                               "0", "0", "0", "0", "0", "-1", "0", "0", "0", "0", "0", "1"}));
    std::ostringstream messages;
    Worker worker;
    for (const std::string& input : {folder.file("missing.jpg"), notAPicture})
        ASSERT_EQ(runSession(worker, input, folder.file("out.bmp"), {{"smooth", ""}}, messages),
                  Ending::InputRefused);
    for (const std::string& input : {picture("a.bmp", 800, 800), picture("b.bmp", 40, 30)}) {
        ASSERT_EQ(runSession(worker, input, folder.file("out.bmp"),
                             {{"smooth", ""}, {"custom", filter}, {"pixelize", ""}}, messages),
                  Ending::Saved)
            << messages.str();
    }
    const auto& store = worker.session().imgMod.PixelStore;
    EXPECT_EQ(residentPages(&store, sizeof store), 0u) << "pages of the store in memory";
}

}  // namespace
}  // namespace imageproc::cli
