// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

#include <bit>
#include <csetjmp>
#include <cstdlib>

#include "platform/picture/Encoders.h"

namespace imageproc::codecs {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the encoder with the library's text kept. Warnings are not printed; an encoder has none that
// change its output.
struct ErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->text);
    std::longjmp(manager->back, 1);
}

void silence(j_common_ptr /*info*/) {}

// 0xFFRRGGBB in memory: B, G, R, X on a little-endian machine.
constexpr J_COLOR_SPACE kPixelLayout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Everything between setjmp and a possible longjmp is plain data, so the jump skips no
// destructor.
bool compress(const PixelView& picture, int quality, ErrorManager& errors, unsigned char*& bytes,
              unsigned long& length) {
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = errorExit;
    errors.library.output_message = silence;
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &bytes, &length);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = 4;
    info.in_color_space = kPixelLayout;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const auto* base = reinterpret_cast<const unsigned char*>(picture.pixels);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows as non-const pointers but only reads them.
        JSAMPROW row = const_cast<JSAMPROW>(base + info.next_scanline * picture.strideBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

Encoded encodeJpeg(const PixelView& picture, int quality) {
    if (picture.pixels == nullptr || picture.width < 1 || picture.height < 1)
        return {{}, "there is no picture to write"};
    if (quality < 1 || quality > 100) return {{}, "the JPEG quality must be from 1 to 100"};
    ErrorManager errors{};
    unsigned char* bytes = nullptr;
    unsigned long length = 0;
    const bool done = compress(picture, quality, errors, bytes, length);
    Encoded result;
    if (done) {
        result.bytes.assign(reinterpret_cast<const char*>(bytes), length);
    } else {
        result.reason = std::string("cannot make the JPEG data: ") + errors.text;
    }
    std::free(bytes);
    return result;
}

}  // namespace imageproc::codecs
