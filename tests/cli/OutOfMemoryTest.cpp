// Allocations of a megabyte or more fail while `starved` is set: the sessions' large blocks
// (the store, the pixel buffers, a picture file's bytes) cannot be had, as under a tight
// `ulimit -v`. Built without the sanitizers, whose allocator this replacement would bypass.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>

#include "cli/Batch.h"
#include "platform/PictureFile.h"
#include "platform/picture/LargeMemory.h"
#include "support/PictureFiles.h"
#include "support/QtPixels.h"
#include "support/TempFolder.h"

namespace {

std::atomic<bool> starved{false};
constexpr std::size_t kLarge = 1 << 20;

void* allocate(std::size_t size) {
    if (starved && size >= kLarge) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

// Picture-sized blocks are mapped rather than taken from operator new.
void* starvedMap(std::size_t length) {
    if (starved) return MAP_FAILED;
    return ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}
const bool mapReplaced = (imageproc::large_memory::detail::mapCall() = starvedMap, true);

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace imageproc::cli {
namespace {

using testing::TempFolder;

class OutOfMemory : public ::testing::Test {
protected:
    std::string picture(const std::string& name, int width, int height) {
        return testing::writePatternBitmap(folder.file(name), width, height);
    }
    void TearDown() override { starved = false; }

    TempFolder folder;
    std::ostringstream messages;
};

// An input that cannot get its memory is refused with "not enough memory", nothing is written
// for it, and the next input, with memory again, is processed as if it were the first.
TEST_F(OutOfMemory, AnInputIsRefusedAndTheBatchGoesOn) {
    const std::string large = picture("large.bmp", 800, 600);
    const std::string small = picture("small.bmp", 30, 20);
    ASSERT_EQ(runSession(small, folder.file("alone.bmp"), {{"smooth", ""}}, messages), 0);

    Worker worker;
    ASSERT_EQ(runSession(worker, small, folder.file("first.bmp"), {{"smooth", ""}}, messages), 0);
    starved = true;
    EXPECT_EQ(runSession(worker, large, folder.file("large-out.bmp"), {{"smooth", ""}}, messages,
                         {.name = "large.bmp"}),
              1);
    starved = false;
    EXPECT_NE(messages.str().find("imageproc-cli: large.bmp: not enough memory\n"),
              std::string::npos)
        << messages.str();
    EXPECT_FALSE(std::filesystem::exists(folder.file("large-out.bmp")));

    EXPECT_EQ(runSession(worker, small, folder.file("after.bmp"), {{"smooth", ""}}, messages), 0);
    EXPECT_EQ(TempFolder::read(folder.file("after.bmp")),
              TempFolder::read(folder.file("alone.bmp")));
}

// A worker that cannot even make its session reports the same, and tries again next time.
TEST_F(OutOfMemory, AWorkerWithoutItsSessionRefusesTheInput) {
    const std::string small = picture("small.bmp", 30, 20);
    Worker worker;
    starved = true;
    EXPECT_EQ(runSession(worker, small, folder.file("out.bmp"), {}, messages), 1);
    starved = false;
    EXPECT_EQ(messages.str(), "imageproc-cli: " + small + ": not enough memory\n");
    EXPECT_EQ(runSession(worker, small, folder.file("out.bmp"), {}, messages), 0);
}

}  // namespace
}  // namespace imageproc::cli
