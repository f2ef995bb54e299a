// The JPEG encoder when its output cannot grow: every allocation of at least `failFrom` bytes
// fails, those of the library's own output buffers as well as ours. This program replaces
// malloc and realloc, passing everything else on to the allocator underneath: the sanitizers'
// one in the sanitizer build, which then sees any double free or leak, else the C library's.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture/Encoders.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDERNEATH(name) __interceptor_##name
#else
#define UNDERNEATH(name) __libc_##name
#endif

extern "C" void* UNDERNEATH(malloc)(std::size_t size);
extern "C" void* UNDERNEATH(realloc)(void* block, std::size_t size);

namespace {

std::atomic<std::size_t> failFrom{0};

// Called before the sanitizers have set themselves up, so left out of their view.
__attribute__((no_sanitize("address", "undefined"))) bool refused(std::size_t size) {
    const std::size_t from = failFrom.load(std::memory_order_relaxed);
    return from != 0 && size >= from;
}

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void* malloc(std::size_t size) {
    return refused(size) ? nullptr : UNDERNEATH(malloc)(size);
}

extern "C" __attribute__((no_sanitize("address", "undefined"))) void* realloc(void* block,
                                                                              std::size_t size) {
    return refused(size) ? nullptr : UNDERNEATH(realloc)(block, size);
}

namespace imageproc::codecs {
namespace {

// Noise, which JPEG cannot make small: at quality 100 about two bytes a pixel.
std::vector<std::uint32_t> noise(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 12345;
    for (std::uint32_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = 0xFF000000u | state >> 8;
    }
    return pixels;
}

class JpegEncoderOutOfMemory : public ::testing::TestWithParam<std::size_t> {
protected:
    void TearDown() override { failFrom = 0; }
};

// The library's own memory buffer started at 4 KB and doubled: a failure of its second or
// later growth freed the first buffer twice. Ours starts at 64 KB. Each limit here fails the
// output's growth at a different step.
TEST_P(JpegEncoderOutOfMemory, SaysSoAndFreesWhatItTook) {
    constexpr int kSide = 600;
    const std::vector<std::uint32_t> pixels = noise(kSide, kSide);
    const PixelView view{pixels.data(), kSide, kSide, kSide * 4};
    const Encoded whole = encodeJpeg(view, 100);
    ASSERT_TRUE(whole.ok()) << whole.reason;
    ASSERT_GT(whole.bytes.size(), std::size_t{512 * 1024});

    failFrom = GetParam();
    const Encoded starved = encodeJpeg(view, 100);
    failFrom = 0;
    EXPECT_FALSE(starved.ok());
    EXPECT_EQ(starved.reason, "not enough memory");
    EXPECT_TRUE(starved.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Limits, JpegEncoderOutOfMemory,
                         ::testing::Values(std::size_t{8} << 10, std::size_t{16} << 10,
                                           std::size_t{32} << 10, std::size_t{128} << 10,
                                           std::size_t{256} << 10, std::size_t{512} << 10),
                         [](const auto& info) { return std::to_string(info.param >> 10) + "KB"; });

TEST(JpegEncoderMemory, EncodesWholeOnceMemoryIsBack) {
    const std::vector<std::uint32_t> pixels = noise(64, 48);
    const PixelView view{pixels.data(), 64, 48, 64 * 4};
    failFrom = 4096;
    EXPECT_FALSE(encodeJpeg(view, 90).ok());
    failFrom = 0;
    const Encoded again = encodeJpeg(view, 90);
    ASSERT_TRUE(again.ok()) << again.reason;
    EXPECT_EQ(again.bytes.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(again.bytes.substr(again.bytes.size() - 2), "\xFF\xD9");
}

}  // namespace
}  // namespace imageproc::codecs
