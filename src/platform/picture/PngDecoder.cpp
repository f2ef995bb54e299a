#include <spng.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/Refusals.h"

// PNG over libspng. The pixels are those the toolkit's reader gave and its painter composed:
// no gamma or colour profile applied, 16-bit samples rounded to 8 bits, and a picture with
// transparency drawn over the picture box's background with the painter's integer arithmetic.

namespace imageproc::codecs {

namespace {

// The largest ancillary chunk, and all of them together, that a picture may carry.
constexpr std::size_t kChunkLimit = 16u << 20;
constexpr std::size_t kChunkCacheLimit = 64u << 20;

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

DecodeResult spngFailure(int error) {
    switch (error) {
        case SPNG_IO_EOF:
        case SPNG_IO_ERROR:
        case SPNG_EOF:
        case SPNG_EIDAT_TOO_SHORT:
            return DecodeResult::failed(refusal::cutOff("PNG"));
        case SPNG_ECHUNK_CRC:
            return DecodeResult::failed(
                refusal::damaged("PNG", "data has a chunk whose CRC is wrong"));
        case SPNG_EIDAT_STREAM:
        case SPNG_EZLIB:
            return DecodeResult::failed(refusal::damagedData("PNG", "cannot be unpacked"));
        case SPNG_EMEM:
            return outOfMemory();
        case SPNG_ECHUNK_LIMITS:
            return DecodeResult::failed(
                refusal::damaged("PNG", "data has a chunk larger than a picture needs"));
        default:
            return DecodeResult::failed(refusal::inCodecWords("PNG", spng_strerror(error)));
    }
}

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

bool hasTransparency(spng_ctx* context) {
    spng_trns transparency{};
    return spng_get_trns(context, &transparency) == 0;
}

}  // namespace

DecodeResult decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out) {
    std::unique_ptr<spng_ctx, ContextFree> owner(spng_ctx_new(0));
    spng_ctx* context = owner.get();
    if (!context) return outOfMemory();
    // The sizes themselves are checked against our limit below, from the header.
    constexpr std::uint32_t kSideLimit = 1u << 24;
    spng_set_image_limits(context, kSideLimit, kSideLimit);
    spng_set_chunk_limits(context, kChunkLimit, kChunkCacheLimit);
    // A chunk whose CRC is wrong may hold wrong pixels or a wrong transparency: refused.
    spng_set_crc_action(context, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    if (int e = spng_set_png_buffer(context, bytes.data(), bytes.size())) return spngFailure(e);

    spng_ihdr header{};
    if (int e = spng_get_ihdr(context, &header)) return spngFailure(e);
    if (DecodeResult check = checkAnnouncedSize(header.width, header.height, limits);
        !check.decoded())
        return check;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    const std::size_t pixels = std::size_t{header.width} * header.height;
    if (!out.resize(width, height)) return outOfMemory();

    if (header.bit_depth == 16) {
        std::vector<std::uint16_t> samples;
        try {
            samples.resize(pixels * 4);
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        if (int e = spng_decode_image(context, samples.data(), samples.size() * 2, SPNG_FMT_RGBA16,
                                      SPNG_DECODE_TRNS))
            return spngFailure(e);
        std::uint32_t* target = out.bits();
        for (std::size_t i = 0; i < pixels; ++i)
            target[i] = over16(&samples[i * 4]);
    } else if (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && header.bit_depth == 8 &&
               !hasTransparency(context)) {
        // libspng adds an alpha channel slowly: three bytes a pixel are decoded into the front
        // of the buffer and spread from the back, where no sample not yet read is overwritten.
        std::uint32_t* target = out.bits();
        if (int e = spng_decode_image(context, target, pixels * 3, SPNG_FMT_RGB8, 0))
            return spngFailure(e);
        const auto* samples = reinterpret_cast<const std::uint8_t*>(target);
        for (std::size_t i = pixels; i-- > 0;) {
            const std::uint8_t* rgb = samples + i * 3;
            target[i] = PixelBuffer::kOpaque | std::uint32_t{rgb[0]} << 16 |
                        std::uint32_t{rgb[1]} << 8 | rgb[2];
        }
    } else {
        // Eight bits a sample are as large as our pixels: decoded in place, then composed.
        std::uint32_t* target = out.bits();
        if (int e =
                spng_decode_image(context, target, pixels * 4, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
            return spngFailure(e);
        auto* samples = reinterpret_cast<const std::uint8_t*>(target);
        for (std::size_t i = 0; i < pixels; ++i)
            target[i] = over8(samples + i * 4);
    }
    // The chunks after the pixels up to the end, so that a file cut off there is refused too;
    // libspng does not read the end chunk's CRC.
    if (int e = spng_decode_chunks(context)) return spngFailure(e);
    static constexpr std::uint8_t kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    if (!::memmem(bytes.data(), bytes.size(), kEnd, sizeof kEnd)) return spngFailure(SPNG_EOF);
    return DecodeResult::ok();
}

}  // namespace imageproc::codecs
