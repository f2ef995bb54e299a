// libFuzzer target: every picture format through the loader's own entry, with the default
// limits and with the batch front end's 800-pixel limit.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelBuffer.h"

namespace {

// Nearly every mutation of a PNG breaks a chunk's CRC, and the decoder stops there; a copy with
// every CRC made right lets the fuzzer reach the chunks and the pixels.
std::vector<std::uint8_t> withPngCrcsFixed(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    std::size_t at = 8;
    while (at + 12 <= out.size()) {
        const std::uint32_t length = std::uint32_t{out[at]} << 24 |
                                     std::uint32_t{out[at + 1]} << 16 |
                                     std::uint32_t{out[at + 2]} << 8 | out[at + 3];
        if (length > out.size() - at - 12) break;
        const std::uint32_t sum =
            static_cast<std::uint32_t>(crc32(0, out.data() + at + 4, length + 4));
        std::uint8_t* crc = out.data() + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            crc[i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
        at += 12 + length;
    }
    return out;
}

void decode(std::span<const std::uint8_t> bytes) {
    static imageproc::PixelBuffer pixels;  // reused, as a session reuses it
    imageproc::codecs::DecodeLimits limits;
    imageproc::DecodePicture(bytes, limits, pixels);
    limits.maxSide = 800;
    if (!imageproc::DecodePicture(bytes, limits, pixels).decoded()) return;
    // Every pixel read, so that the sanitizers see one out of bounds.
    std::uint32_t sum = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            sum += pixels.row(y)[x];
    __asm__ volatile("" : : "r"(sum));  // keeps the loop from being optimised out
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    decode(bytes);
    if (imageproc::codecs::sniff(bytes) == imageproc::codecs::Format::Png)
        decode(withPngCrcsFixed(bytes));
    return 0;
}
