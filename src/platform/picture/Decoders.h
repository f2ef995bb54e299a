#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace imageproc {
class PixelBuffer;
}

// The picture decoders: bytes of a BMP, GIF, JPEG or PNG file in, 0xFFRRGGBB pixels out.
//
// Every decoder is strict by choice: where it would have to make up pixels (damaged entropy
// data, an LZW code beyond the table, a run past the picture, a bad CRC, a file cut off) it
// refuses the picture with a reason a user can read. What changes no pixel is accepted. No
// decoder writes to standard error. Sizes from a header are checked, in 64 bits, before any
// pixel memory is taken.

namespace imageproc::codecs {

// The most pixel memory a picture may need (about 8000 x 8000 pixels).
inline constexpr std::int64_t kPixelMemoryLimitMb = 256;

// The picture box's background, which transparent pixels show.
inline constexpr std::uint32_t kPictureBackground = 0xFFF0F0F0u;

enum class Format { Unknown, Bmp, Gif, Jpeg, Png };

struct DecodeLimits {
    // A header announcing more pixel memory than this is refused before any is taken; at 0 or
    // below, no limit on pixel memory.
    std::int64_t maxPixelBytes = kPixelMemoryLimitMb * 1024 * 1024;
    // Above 0: a picture of more pixels than this is refused from its header, before any pixel
    // memory is taken. For the row decoders (RowDecoder.h), whose memory follows the width.
    std::int64_t maxPixels = 0;
    // Above 0: a picture wider or higher than this is refused from its header, undecoded, as
    // Oversized. The batch front end, which shows nothing, sets the largest picture it takes.
    int maxSide = 0;
};

enum class DecodeStatus {
    Decoded,       // the buffer holds the picture, upright
    Failed,        // reason says why; the buffer holds nothing of use
    Oversized,     // wider or higher than DecodeLimits::maxSide; width and height say how large
    Unrecognised,  // no format these decoders read; reason names what the bytes seem to be
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Failed;
    std::string reason;
    int width = 0;  // with Oversized: the picture's size as it would be shown
    int height = 0;
    // With Failed: the memory could not be had (the reason is "not enough memory"), which is not
    // the picture's fault.
    bool outOfMemory = false;
    // With Failed: the system's error number where a system call failed (ENOENT), else 0.
    int error = 0;

    bool decoded() const { return status == DecodeStatus::Decoded; }
    static DecodeResult ok() { return {DecodeStatus::Decoded, {}, 0, 0}; }
    static DecodeResult failed(std::string why) {
        return {DecodeStatus::Failed, std::move(why), 0, 0};
    }
};

// What a decoder calls with the size its header announces, before it takes pixel memory:
// Decoded when the size may be decoded, else the refusal (a size below 1, Oversized, too many
// pixels or too much memory).
DecodeResult checkAnnouncedSize(std::int64_t width, std::int64_t height,
                                const DecodeLimits& limits);

// "not enough memory", for a buffer whose resize failed.
DecodeResult outOfMemory();

// Which decoder the bytes are for, from their first bytes.
Format sniff(std::span<const std::uint8_t> bytes);

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out);
// Turned upright as its EXIF orientation says.
DecodeResult decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                        PixelBuffer& out);
// The first frame; transparent pixels show kPictureBackground.
DecodeResult decodeGif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out);
// Translucent pixels are composed over kPictureBackground.
DecodeResult decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out);

}  // namespace imageproc::codecs
