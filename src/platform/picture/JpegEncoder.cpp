// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/picture/Encoders.h"

namespace imageproc::codecs {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the encoder with the library's code and text kept. Warnings are not printed; an encoder has
// none that change its output.
struct ErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf back;
    int code;
    char text[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    manager->code = info->err->msg_code;
    (*info->err->format_message)(info, manager->text);
    std::longjmp(manager->back, 1);
}

void silence(j_common_ptr /*info*/) {}

// The file's bytes grow in one buffer that only this code allocates, grows and frees, so that
// after an error jump the buffer to free is the one held here, whichever growth failed.
struct Destination {
    jpeg_destination_mgr library;  // first, so the library's pointer to it leads here
    unsigned char* bytes;          // from malloc, capacity bytes
    std::size_t capacity;
    std::size_t length;  // written, once the library has finished
};

constexpr std::size_t kFirstCapacity = 64 * 1024;

Destination& destinationOf(j_compress_ptr info) {
    return *reinterpret_cast<Destination*>(info->dest);
}

// Makes room for `capacity` bytes, keeping the first `used`; the old buffer stays whole when
// the memory cannot be had, and the error jump leaves from here.
void growTo(j_compress_ptr info, std::size_t used, std::size_t capacity) {
    Destination& d = destinationOf(info);
    void* grown = std::realloc(d.bytes, capacity);
    if (grown == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    d.bytes = static_cast<unsigned char*>(grown);
    d.capacity = capacity;
    d.library.next_output_byte = d.bytes + used;
    d.library.free_in_buffer = capacity - used;
}

extern "C" {

void startDestination(j_compress_ptr info) {
    destinationOf(info).capacity = 0;
    growTo(info, 0, kFirstCapacity);
}

// Called when the buffer is full, whatever next_output_byte and free_in_buffer say then (the
// Huffman coder keeps its own copies of them meanwhile): the buffer is doubled.
boolean growDestination(j_compress_ptr info) {
    const std::size_t capacity = destinationOf(info).capacity;
    if (capacity > static_cast<std::size_t>(-1) / 2) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    growTo(info, capacity, capacity * 2);
    return TRUE;
}

void finishDestination(j_compress_ptr info) {
    Destination& d = destinationOf(info);
    d.length = d.capacity - d.library.free_in_buffer;
}

}  // extern "C"

// 0xFFRRGGBB in memory: B, G, R, X on a little-endian machine.
constexpr J_COLOR_SPACE kPixelLayout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Everything between setjmp and a possible longjmp is plain data, so the jump skips no
// destructor.
bool compress(const PixelView& picture, int quality, ErrorManager& errors,
              Destination& destination) {
    jpeg_compress_struct info{};
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = errorExit;
    errors.library.output_message = silence;
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    destination.library.init_destination = startDestination;
    destination.library.empty_output_buffer = growDestination;
    destination.library.term_destination = finishDestination;
    info.dest = &destination.library;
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
    Destination destination{};
    const bool done = compress(picture, quality, errors, destination);
    Encoded result;
    if (!done) {
        result.reason = errors.code == JERR_OUT_OF_MEMORY
                            ? "not enough memory"
                            : std::string("cannot make the JPEG data: ") + errors.text;
    } else {
        try {
            result.bytes.assign(reinterpret_cast<const char*>(destination.bytes),
                                destination.length);
        } catch (const std::bad_alloc&) {
            result.reason = "not enough memory";
        }
    }
    std::free(destination.bytes);
    return result;
}

}  // namespace imageproc::codecs
