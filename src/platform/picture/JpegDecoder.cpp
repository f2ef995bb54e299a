// JPEG over libjpeg-turbo, with the settings of the old loader: the library's defaults (the
// accurate integer DCT, fancy upsampling), grayscale shown as grey RGB, CMYK and YCCK taken as
// Adobe writes them (inverted) and turned into RGB by scaling with the black channel.
//
// libjpeg leaves through error_exit, which must not return: the calls into the library run in
// small functions that set a jump point and hold nothing with a destructor, over a plain
// struct (JpegDecoding.h).

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/picture/Decoders.h"
#include "platform/picture/JpegDecoding.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs {

namespace {

using jpeg::Decoding;

bool readHeader(Decoding& d, const std::uint8_t* bytes, std::size_t size, long memoryLimit) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = memoryLimit;
    d.info.progress = &d.progress;
    jpeg::useSource(d, bytes, size);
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
    jpeg::decodeUpright(d, out, orientation);
    // Reads on to the end of the picture, where a missing end or a broken last scan shows.
    jpeg_finish_decompress(&d.info);
    return true;
}

}  // namespace

DecodeResult decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                        PixelBuffer& out) {
    using namespace jpeg;
    if (bytes.empty()) return DecodeResult::failed("The file is empty, not a picture");
    // The library's own memory beside the pixels: a progressive or multi-scan picture keeps
    // all its coefficients, up to 8 bytes a pixel for four full-size components.
    const long memoryLimit = static_cast<long>(2 * limits.maxPixelBytes + (32 << 20));
    Decoding d{};
    watchDecoding(d);

    DecodeResult result = DecodeResult::ok();
    if (!readHeader(d, bytes.data(), bytes.size(), memoryLimit)) {
        result = refusal(d, memoryLimit);
    } else {
        int orientation = 1;
        try {
            orientation = orientationOf(d);
        } catch (const std::bad_alloc&) {
            result = outOfMemory();
        }
        const bool turned = orientation >= 5;
        const int width = outputWidth(d), height = outputHeight(d);
        if (result.decoded()) {
            result = checkAnnouncedSize(turned ? height : width, turned ? width : height, limits);
        }
        if (result.decoded()) {
            if (!out.resize(turned ? height : width, turned ? width : height)) {
                result = outOfMemory();
            } else if (!decodePixels(d, out, orientation)) {
                result = refusal(d, memoryLimit);
            }
        }
    }
    jpeg_destroy_decompress(&d.info);
    return result;
}

}  // namespace imageproc::codecs
