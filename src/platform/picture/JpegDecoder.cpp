// JPEG over libjpeg-turbo, with the settings of the old loader: the library's defaults (the
// accurate integer DCT, fancy upsampling), grayscale shown as grey RGB, CMYK and YCCK taken as
// Adobe writes them (inverted) and turned into RGB by scaling with the black channel.
//
// An upright picture is read by scanlines, baseline or progressive (the library keeps a
// progressive picture's coefficients itself); one its EXIF orientation turns is decoded whole.
//
// libjpeg leaves through error_exit, which must not return: the calls into the library run in
// small functions that set a jump point and hold nothing with a destructor, over a plain
// struct (JpegDecoding.h).

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/picture/Decoders.h"
#include "platform/picture/JpegDecoding.h"
#include "platform/picture/PictureRows.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs {

namespace {

using jpeg::Decoding;

bool readHeader(Decoding& d, const PictureInput& input, long memoryLimit) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&d.info);
    jpeg::watchScanEnds(d);
    if (memoryLimit > 0) d.info.mem->max_memory_to_use = memoryLimit;
    d.info.progress = &d.progress;
    jpeg::useSource(d, input);
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);
    switch (d.info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            // Bytes that make 0xFFRRGGBB words in the machine's order.
            d.info.out_color_space =
                std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            d.info.out_color_space = JCS_CMYK;
            break;
        default:
            d.errors.stop = jpeg::Stop::Colours;
            return false;
    }
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

bool decodePixels(Decoding& d, PixelBuffer& out, int orientation) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_start_decompress(&d.info);
    d.started = true;
    jpeg::decodeUpright(d, out, orientation);
    // Reads on to the end of the picture, where a missing end or a broken last scan shows.
    jpeg_finish_decompress(&d.info);
    return true;
}

bool scanRows(Decoding& d, std::uint32_t* out, std::ptrdiff_t stride, int count) {
    if (setjmp(d.errors.jump)) return false;
    if (!d.started) {
        jpeg_start_decompress(&d.info);
        d.started = true;
    }
    jpeg::readScanlines(d, out, stride, count, false);
    return true;
}

bool finishDecoding(Decoding& d) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_finish_decompress(&d.info);
    return true;
}

// The library's own memory beside the pixels: a progressive or multi-scan picture keeps all its
// coefficients, up to 8 bytes a pixel for four full-size components. 0 for no limit.
long memoryLimitOf(const DecodeLimits& limits) {
    const std::int64_t pixelBytes = limits.maxPixelBytes > 0 ? limits.maxPixelBytes
                                    : limits.maxPixels > 0   ? 4 * limits.maxPixels
                                                             : 0;
    return pixelBytes > 0 ? static_cast<long>(2 * pixelBytes + (32 << 20)) : 0;
}

class JpegRows final : public WholeRows {
public:
    explicit JpegRows(long memoryLimit) : d_(jpeg::newDecoding()), memoryLimit_(memoryLimit) {
        jpeg::watchDecoding(*d_);
    }
    ~JpegRows() override { jpeg_destroy_decompress(&d_->info); }
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    DecodeResult open(const PictureInput& input, const DecodeLimits& limits) {
        if (!readHeader(*d_, input, memoryLimit_)) return refusal();
        try {
            orientation_ = jpeg::orientationOf(*d_);
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        const bool turned = orientation_ >= 5;
        const int width = jpeg::outputWidth(*d_), height = jpeg::outputHeight(*d_);
        setSize(turned ? height : width, turned ? width : height);
        return checkAnnouncedSize(this->width(), this->height(), limits);
    }

    DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stride, int count) override {
        if (orientation_ != 1) return WholeRows::readRows(out, stride, count);
        return scanRows(*d_, out, stride, count) ? DecodeResult::ok() : refusal();
    }

    DecodeResult finish() override {
        if (orientation_ != 1) return WholeRows::finish();
        return finishDecoding(*d_) ? DecodeResult::ok() : refusal();
    }

    DecodeResult readAll(PixelBuffer& out) override {
        if (orientation_ != 1) return WholeRows::readAll(out);
        return PictureRows::readAll(out);
    }

private:
    DecodeResult decodeWhole(PixelBuffer& out) override {
        if (!out.resize(width(), height())) return outOfMemory();
        return decodePixels(*d_, out, orientation_) ? DecodeResult::ok() : refusal();
    }

    DecodeResult refusal() const { return jpeg::refusal(*d_, memoryLimit_); }

    std::unique_ptr<Decoding> d_;  // where the library's pointers lead: it never moves
    long memoryLimit_;
    int orientation_ = 1;
};

}  // namespace

OpenedPictureRows openJpegRows(const PictureInput& input, const DecodeLimits& limits) {
    return openedBy(std::make_unique<JpegRows>(memoryLimitOf(limits)), input, limits);
}

DecodeResult decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                        PixelBuffer& out) {
    if (bytes.empty()) return DecodeResult::failed("The file is empty, not a picture");
    return readWhole(openJpegRows(MemoryInput(bytes), limits), out);
}

}  // namespace imageproc::codecs
