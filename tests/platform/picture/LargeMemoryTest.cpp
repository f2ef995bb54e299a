#include <gtest/gtest.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/picture/LargeMemory.h"
#include "state/ImgMod.h"

namespace {

using imageproc::large_memory::allocate;
using imageproc::large_memory::allocateWithSmallTail;
using imageproc::large_memory::askForHugePages;
using imageproc::large_memory::release;
using imageproc::large_memory::releaseWithSmallTail;
using imageproc::large_memory::roomFor;
using imageproc::large_memory::detail::headOffset;
using imageproc::large_memory::detail::hugeStretch;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A tail gets a huge page of its own only when it fills three quarters of one, so no block
// takes more than half a megabyte beyond its size.
TEST(LargeMemory, HugePagesCoverWholeStretchesAndTailsThatNearlyFillOne) {
    constexpr std::size_t kStore = sizeof(imageproc::ImgMod);  // 3.7 MB
    constexpr std::size_t kPicture = 800 * 800 * 4;            // 2.4 MB
    const struct {
        std::size_t bytes, huge;
    } cases[] = {
        {kMiB, 0},
        {2 * kMiB, 2 * kMiB},
        {kPicture, 2 * kMiB},
        {2 * kMiB + 3 * kMiB / 2 - 1, 2 * kMiB},
        {2 * kMiB + 3 * kMiB / 2, 4 * kMiB},
        {kStore, 4 * kMiB},
        {4 * kMiB + 1, 4 * kMiB},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hugeStretch(c.bytes), c.huge) << c.bytes << " bytes";
        EXPECT_LE(hugeStretch(c.bytes), c.bytes + kMiB / 2) << c.bytes << " bytes";
    }
}

// A buffer that uses all its room is given the whole huge page its tail nearly fills: an 800 x 800
// BMP's file (1.8 MB) one huge page.
TEST(LargeMemory, RoomForABufferFillsTheHugePageItsTailNearlyFills) {
    constexpr std::size_t kBmpFile = 800 * 800 * 3 + 54 + 1;
    const struct {
        std::size_t bytes, room;
    } cases[] = {{4096, 4096},
                 {kMiB, kMiB},
                 {kBmpFile, 2 * kMiB},
                 {2 * kMiB, 2 * kMiB},
                 {800 * 800 * 4 + 54, 800 * 800 * 4 + 54},
                 {3 * kMiB + kMiB / 2, 4 * kMiB}};
    for (const auto& c : cases)
        EXPECT_EQ(roomFor(c.bytes), c.room) << c.bytes << " bytes";
}

// Every block is usable to its last byte, on either side of the rule, and goes back whole.
TEST(LargeMemory, BlocksHoldTheirWholeSize) {
    for (std::size_t bytes : {std::size_t{4096}, 2 * kMiB, 2 * kMiB + 1, 3 * kMiB + kMiB / 2,
                              sizeof(imageproc::ImgMod), 5 * kMiB + 12345}) {
        auto* block = static_cast<unsigned char*>(allocate(bytes));
        ASSERT_NE(block, nullptr) << bytes << " bytes";
        std::memset(block, 0xA5, bytes);
        EXPECT_EQ(block[0], 0xA5);
        EXPECT_EQ(block[bytes - 1], 0xA5);
        release(block, bytes);
    }
}

// Where the mapping that holds an address comes from, as /proc/self/maps names it: empty for
// anonymous memory.
std::string mappingOf(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) != 2) continue;
        if (at < from || at >= to) continue;
        const std::size_t path = line.find('/');
        return path == std::string::npos ? std::string() : line.substr(path);
    }
    return "not mapped";
}

// A block past the budget lies in a temporary file that no folder shows, usable to its last byte;
// one below it in memory. (The sanitizer build takes every block from operator new.)
TEST(LargeMemory, BlocksPastTheBudgetSpillToAnUnnamedFile) {
#if defined(__SANITIZE_ADDRESS__) || defined(IMAGEPROC_SANITIZE)
    GTEST_SKIP() << "a sanitizer build takes every block from operator new";
#endif
    const std::size_t budget = imageproc::large_memory::detail::spillBudget();
    imageproc::large_memory::detail::spillBudget() = 4 * kMiB;
    auto* below = static_cast<unsigned char*>(allocate(3 * kMiB));
    auto* past = static_cast<unsigned char*>(allocate(5 * kMiB + 12345));
    imageproc::large_memory::detail::spillBudget() = budget;
    ASSERT_NE(below, nullptr);
    ASSERT_NE(past, nullptr);
    EXPECT_EQ(mappingOf(below), "");
    EXPECT_NE(mappingOf(past).find("(deleted)"), std::string::npos) << mappingOf(past);
    std::memset(past, 0x5A, 5 * kMiB + 12345);
    EXPECT_EQ(past[5 * kMiB + 12344], 0x5A);
    release(past, 5 * kMiB + 12345);
    release(below, 3 * kMiB);
    EXPECT_EQ(mappingOf(past), "not mapped");
}

// A block with a small tail: where its head ends in a huge page, the tail starts at or just past
// that page's end, never inside it; elsewhere the block starts its first huge page. Every block
// is usable to its last byte and aligned as operator new's.
TEST(LargeMemory, SmallTailsStartPastTheHugePages) {
    constexpr std::size_t kStore = sizeof(imageproc::ImgMod::PixelStore);
    const struct {
        std::size_t head, tail;
    } cases[] = {
        {kStore, sizeof(imageproc::ImgMod) - kStore + 4096},
        {2 * kMiB, 100},
        {4 * kMiB - 1, 1},
        {3 * kMiB, 5000},  // the head's last megabyte in small pages already: offset 0
        {kMiB, 64},        // small enough for operator new
    };
    for (const auto& c : cases) {
        const std::size_t stretch = hugeStretch(c.head);
        const std::size_t end = headOffset(c.head) + c.head;
        if (stretch >= c.head) {
            EXPECT_GE(end, stretch) << c.head << " bytes";
            EXPECT_LT(end, stretch + 16) << c.head << " bytes";
        } else {
            EXPECT_EQ(headOffset(c.head), 0u) << c.head << " bytes";
        }
        const std::size_t bytes = c.head + c.tail;
        auto* block = static_cast<unsigned char*>(allocateWithSmallTail(bytes, c.head));
        ASSERT_NE(block, nullptr) << bytes << " bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        std::memset(block, 0x5A, bytes);
        EXPECT_EQ(block[0], 0x5A);
        EXPECT_EQ(block[bytes - 1], 0x5A);
        releaseWithSmallTail(block, bytes, c.head);
    }
}

// The flags of the mapping that holds `address`, as /proc/self/smaps lists them ("rd wr mr ...";
// "hg" where huge pages were asked for); empty when no mapping holds it.
std::string mappingFlags(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8) + " ";
        }
    }
    return {};
}

// A block asks for huge pages until a process says otherwise, and again once it says so; the
// desktop program and a lone worker keep them, the workers of a batch do without.
TEST(LargeMemory, HugePagesAreAskedForUnlessTheProcessSaysNot) {
#if defined(__SANITIZE_ADDRESS__) || defined(IMAGEPROC_SANITIZE)
    GTEST_SKIP() << "a sanitizer build takes every block from operator new";
#endif
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "this system has no transparent huge pages";
    const std::size_t bytes = sizeof(imageproc::ImgMod);
    const struct {
        bool ask;
        bool hugeFlag;
    } cases[] = {{true, true}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        askForHugePages(c.ask);
        void* block = allocate(bytes);
        void* tailed = allocateWithSmallTail(bytes, bytes - 4096);
        ASSERT_NE(block, nullptr);
        ASSERT_NE(tailed, nullptr);
        const std::string flags = mappingFlags(block), tailedFlags = mappingFlags(tailed);
        release(block, bytes);
        releaseWithSmallTail(tailed, bytes, bytes - 4096);
        ASSERT_FALSE(flags.empty()) << "no mapping holds the block";
        EXPECT_EQ(flags.find(" hg ") != std::string::npos, c.hugeFlag)
            << "asked " << c.ask << ":" << flags;
        EXPECT_EQ(tailedFlags.find(" hg ") != std::string::npos, c.hugeFlag)
            << "asked " << c.ask << ":" << tailedFlags;
    }
    askForHugePages(true);
}

}  // namespace
