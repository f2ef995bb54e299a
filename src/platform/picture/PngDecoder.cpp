#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/picture/Decoders.h"
#include "platform/picture/PictureRows.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/PngPixels.h"
#include "platform/picture/Refusals.h"
#include "platform/picture/SpngContext.h"

// PNG over libspng, read from a stream over the picture's input: by rows through the library's
// progressive decoding, or whole when interlaced. The pixels are those the toolkit's reader gave
// and its painter composed: no gamma or colour profile applied, 16-bit samples rounded to 8
// bits, and a picture with transparency drawn over the picture box's background with the
// painter's integer arithmetic.

namespace imageproc::codecs {

namespace {

using png::composeRgba16;
using png::composeRgba8;
using png::spreadRgb8;

// The largest ancillary chunk, and all of them together, that a picture may carry.
constexpr std::size_t kChunkLimit = 16u << 20;
constexpr std::size_t kChunkCacheLimit = 64u << 20;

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

bool hasTransparency(spng_ctx* context) {
    spng_trns transparency{};
    return spng_get_trns(context, &transparency) == 0;
}

// How the samples become pixels, chosen from the header.
enum class Samples {
    Rgba16,  // composed from 16 bits a sample
    Rgb8,    // opaque: libspng adds an alpha channel slowly, so three bytes a pixel are spread
    Rgba8,   // as large as our pixels: decoded in place, then composed
};

int formatOf(Samples samples) {
    return samples == Samples::Rgba16 ? SPNG_FMT_RGBA16
           : samples == Samples::Rgb8 ? SPNG_FMT_RGB8
                                      : SPNG_FMT_RGBA8;
}

// The file's bytes as libspng reads them: in order, from the start.
struct Stream {
    const PictureInput* input;
    std::int64_t offset = 0;
    int error = 0;  // errno of a read that failed
};

int readStream(spng_ctx*, void* user, void* into, std::size_t length) {
    auto* stream = static_cast<Stream*>(user);
    errno = 0;
    const std::int64_t got =
        stream->input->read(stream->offset, {static_cast<std::uint8_t*>(into), length});
    if (got < 0) {
        stream->error = errno != 0 ? errno : EIO;
        return SPNG_IO_ERROR;
    }
    stream->offset += got;
    return static_cast<std::size_t>(got) == length ? 0 : SPNG_IO_EOF;
}

class PngRows final : public WholeRows {
public:
    explicit PngRows(const PictureInput& input) : context_(0) { stream_.input = &input; }

    DecodeResult open(const DecodeLimits& limits) {
        spng_ctx* context = context_.get();
        if (!context) return outOfMemory();
        // The sizes themselves are checked against our limit below, from the header.
        constexpr std::uint32_t kSideLimit = 1u << 24;
        spng_set_image_limits(context, kSideLimit, kSideLimit);
        spng_set_chunk_limits(context, kChunkLimit, kChunkCacheLimit);
        // A chunk whose CRC is wrong may hold wrong pixels or a wrong transparency: refused.
        spng_set_crc_action(context, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
        if (int e = spng_set_png_stream(context, readStream, &stream_)) return failure(e);
        spng_ihdr header{};
        if (int e = spng_get_ihdr(context, &header)) return failure(e);
        if (DecodeResult check = checkAnnouncedSize(header.width, header.height, limits);
            !check.decoded())
            return check;
        setSize(static_cast<int>(header.width), static_cast<int>(header.height));
        samples_ = header.bit_depth == 16 ? Samples::Rgba16
                   : header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && header.bit_depth == 8 &&
                           !hasTransparency(context)
                       ? Samples::Rgb8
                       : Samples::Rgba8;
        interlaced_ = header.interlace_method != 0;
        return DecodeResult::ok();
    }

    DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stride, int count) override {
        if (interlaced_) return WholeRows::readRows(out, stride, count);
        if (!started_) {
            if (int e = spng_decode_image(context_.get(), nullptr, 0, formatOf(samples_),
                                          flags() | SPNG_DECODE_PROGRESSIVE))
                return failure(e);
            started_ = true;
            if (samples_ == Samples::Rgba16) {
                try {
                    wide_.resize(static_cast<std::size_t>(width()) * 4);
                } catch (const std::bad_alloc&) {
                    return outOfMemory();
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            if (DecodeResult row = readRow(out + i * stride); !row.decoded()) return row;
        }
        return DecodeResult::ok();
    }

    DecodeResult finish() override { return interlaced_ ? WholeRows::finish() : readEnd(); }

    DecodeResult readAll(PixelBuffer& out) override {
        return interlaced_ ? WholeRows::readAll(out) : PictureRows::readAll(out);
    }

private:
    int flags() const { return samples_ == Samples::Rgb8 ? 0 : SPNG_DECODE_TRNS; }

    DecodeResult readRow(std::uint32_t* row) {
        const auto pixels = static_cast<std::size_t>(width());
        const bool wide = samples_ == Samples::Rgba16;
        void* into = wide ? static_cast<void*>(wide_.data()) : row;
        const std::size_t bytes = pixels * (wide ? 8 : samples_ == Samples::Rgb8 ? 3 : 4);
        // The last row is decoded with SPNG_EOI.
        if (int e = spng_decode_row(context_.get(), into, bytes); e != 0 && e != SPNG_EOI)
            return failure(e);
        if (wide) {
            composeRgba16(wide_.data(), row, pixels);
        } else if (samples_ == Samples::Rgb8) {
            spreadRgb8(row, pixels);
        } else {
            composeRgba8(row, pixels);
        }
        return DecodeResult::ok();
    }

    DecodeResult decodeWhole(PixelBuffer& out) override {
        if (!out.resize(width(), height())) return outOfMemory();
        const std::size_t pixels = std::size_t(width()) * std::size_t(height());
        std::uint32_t* target = out.bits();
        if (samples_ == Samples::Rgba16) {
            std::vector<std::uint16_t> samples;
            try {
                samples.resize(pixels * 4);
            } catch (const std::bad_alloc&) {
                return outOfMemory();
            }
            if (int e = spng_decode_image(context_.get(), samples.data(), samples.size() * 2,
                                          SPNG_FMT_RGBA16, flags()))
                return failure(e);
            composeRgba16(samples.data(), target, pixels);
        } else {
            const std::size_t bytes = pixels * (samples_ == Samples::Rgb8 ? 3 : 4);
            if (int e =
                    spng_decode_image(context_.get(), target, bytes, formatOf(samples_), flags()))
                return failure(e);
            if (samples_ == Samples::Rgb8) {
                spreadRgb8(target, pixels);
            } else {
                composeRgba8(target, pixels);
            }
        }
        return readEnd();
    }

    // The chunks after the pixels up to the end, so that a file cut off there is refused too.
    // libspng does not read the end chunk's CRC: the end chunk is looked for whole where its
    // reading stopped, whether or not the library read the CRC.
    DecodeResult readEnd() {
        if (int e = spng_decode_chunks(context_.get())) return failure(e);
        static constexpr std::uint8_t kEnd[] = {0,   0,   0,    0,    'I',  'E',
                                                'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        std::uint8_t around[sizeof kEnd + 4] = {};
        const std::int64_t from =
            std::max<std::int64_t>(0, stream_.offset - std::int64_t{sizeof kEnd});
        const std::int64_t got = stream_.input->read(from, around);
        if (got < 0) return failure(SPNG_IO_ERROR);
        if (!::memmem(around, static_cast<std::size_t>(got), kEnd, sizeof kEnd))
            return failure(SPNG_EOF);
        return DecodeResult::ok();
    }

    DecodeResult failure(int error) const {
        if (error == SPNG_IO_ERROR && stream_.error != 0)
            return DecodeResult::failed(std::strerror(stream_.error));
        if (context_.outOfMemory(error)) return outOfMemory();
        return spngFailure(error);
    }

    SpngContext context_;
    Stream stream_;
    Samples samples_ = Samples::Rgba8;
    bool interlaced_ = false;
    bool started_ = false;
    std::vector<std::uint16_t> wide_;  // a row of 16-bit samples
};

}  // namespace

OpenedPictureRows openPngRows(const PictureInput& input, const DecodeLimits& limits) {
    return openedBy(std::make_unique<PngRows>(input), limits);
}

DecodeResult decodePng(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out) {
    return readWhole(openPngRows(MemoryInput(bytes), limits), out);
}

}  // namespace imageproc::codecs
