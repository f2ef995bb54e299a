#include "platform/picture/Decoders.h"

#include <cstring>

#include "platform/NotEnoughMemory.h"
#include "platform/picture/Refusals.h"

namespace imageproc::codecs {

DecodeResult checkAnnouncedSize(std::int64_t width, std::int64_t height,
                                const DecodeLimits& limits) {
    if (width < 1 || height < 1) {
        return DecodeResult::failed("The picture file is damaged: its header gives it no pixels (" +
                                    std::to_string(width) + " x " + std::to_string(height) + ")");
    }
    if (limits.maxSide > 0 && (width > limits.maxSide || height > limits.maxSide)) {
        // Sizes this large cannot be shown as 16-bit numbers; the caller only reports them.
        const auto clamp = [](std::int64_t v) {
            return static_cast<int>(v > 1 << 30 ? 1 << 30 : v);
        };
        return {DecodeStatus::Oversized, {}, clamp(width), clamp(height)};
    }
    // Both are at least 1, so the product only overflows past 2^63: compare by division.
    if (limits.maxPixels > 0 && width > limits.maxPixels / height) {
        return DecodeResult::failed(refusal::tooLarge(
            std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than the limit of " + std::to_string(limits.maxPixels)));
    }
    const std::int64_t pixelLimit = limits.maxPixelBytes / 4;
    if (limits.maxPixelBytes > 0 && width > pixelLimit / height) {
        return DecodeResult::failed(refusal::tooLarge(
            std::to_string(width) + " x " + std::to_string(height) + " pixels need more than " +
            std::to_string(limits.maxPixelBytes / (1024 * 1024)) + " MB"));
    }
    return DecodeResult::ok();
}

DecodeResult outOfMemory() {
    DecodeResult result = DecodeResult::failed(std::string(kNotEnoughMemory));
    result.outOfMemory = true;
    return result;
}

Format sniff(std::span<const std::uint8_t> bytes) {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> magic) {
        return bytes.size() >= magic.size() &&
               std::memcmp(bytes.data(), magic.begin(), magic.size()) == 0;
    };
    if (startsWith({'B', 'M'})) return Format::Bmp;
    if (startsWith({'G', 'I', 'F', '8', '7', 'a'}) || startsWith({'G', 'I', 'F', '8', '9', 'a'}))
        return Format::Gif;
    if (startsWith({0xFF, 0xD8, 0xFF})) return Format::Jpeg;
    if (startsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return Format::Png;
    return Format::Unknown;
}

}  // namespace imageproc::codecs
