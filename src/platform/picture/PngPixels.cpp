// PNG samples made into our pixels as the toolkit's painter made them (PngPixels.h).

#include "platform/picture/PngPixels.h"

#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs::png {

namespace {

// x * a / 255 for 8-bit x and a, rounded as the painter rounds.
std::uint32_t mul8(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

// x * a / 65535 for 16-bit x and a, rounded as the painter rounds.
std::uint32_t mul16(std::uint32_t x, std::uint32_t a) {
    const std::uint64_t t = std::uint64_t{x} * a;
    return static_cast<std::uint32_t>((t + (t >> 16) + 0x8000) >> 16);
}

// A 16-bit sample to 8 bits, to nearest.
std::uint32_t to8(std::uint32_t x) {
    return (x + 128) / 257;
}

constexpr std::uint32_t kBackgroundChannel = kPictureBackground & 0xFF;

// Source-over onto the background: the sample premultiplied, plus the background times the
// rest of the alpha. Opaque and fully transparent pixels come out exact.
std::uint32_t over8(const std::uint8_t* rgba) {
    const std::uint32_t a = rgba[3];
    const std::uint32_t back = mul8(kBackgroundChannel, 255 - a);
    return PixelBuffer::kOpaque | (mul8(rgba[0], a) + back) << 16 | (mul8(rgba[1], a) + back) << 8 |
           (mul8(rgba[2], a) + back);
}

// The painter premultiplies a 16-bit pixel in 16 bits, rounds it to 8, and composes in 8 bits.
std::uint32_t over16(const std::uint16_t* rgba) {
    const std::uint32_t a = rgba[3];
    if (a == 0xFFFF) {
        return PixelBuffer::kOpaque | to8(rgba[0]) << 16 | to8(rgba[1]) << 8 | to8(rgba[2]);
    }
    if (a == 0) return kPictureBackground;
    const std::uint32_t back = mul8(kBackgroundChannel, 255 - to8(a));
    return PixelBuffer::kOpaque | (to8(mul16(rgba[0], a)) + back) << 16 |
           (to8(mul16(rgba[1], a)) + back) << 8 | (to8(mul16(rgba[2], a)) + back);
}

}  // namespace

void composeRgba16(const std::uint16_t* samples, std::uint32_t* target, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i)
        target[i] = over16(samples + i * 4);
}

// Three bytes a pixel at the front of target, spread from the back, where no sample not yet read
// is overwritten.
void spreadRgb8(std::uint32_t* target, std::size_t pixels) {
    const auto* samples = reinterpret_cast<const std::uint8_t*>(target);
    for (std::size_t i = pixels; i-- > 0;) {
        const std::uint8_t* rgb = samples + i * 3;
        target[i] = PixelBuffer::kOpaque | std::uint32_t{rgb[0]} << 16 |
                    std::uint32_t{rgb[1]} << 8 | rgb[2];
    }
}

void composeRgba8(std::uint32_t* target, std::size_t pixels) {
    const auto* samples = reinterpret_cast<const std::uint8_t*>(target);
    for (std::size_t i = 0; i < pixels; ++i)
        target[i] = over8(samples + i * 4);
}

}  // namespace imageproc::codecs::png
