#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/picture/LargeMemory.h"
#include "state/ImgMod.h"

namespace {

using imageproc::large_memory::allocate;
using imageproc::large_memory::release;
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

}  // namespace
