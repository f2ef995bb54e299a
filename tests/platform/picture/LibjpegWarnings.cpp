#include "LibjpegWarnings.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// clang-format off
extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}
// clang-format on

namespace imageproc::testing {

namespace {

constexpr std::size_t kSlice = 256;

struct Reading {
    jpeg_decompress_struct info;  // first, so the library's pointers lead here
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    std::jmp_buf jump;
    const std::string* bytes;
    std::size_t next;
    std::vector<std::string>* warnings;
};

Reading& readingOf(j_common_ptr info) {
    return *reinterpret_cast<Reading*>(info);
}

void keep(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    readingOf(info).warnings->push_back(message);
}

extern "C" {

void readingFailed(j_common_ptr info) {
    keep(info);
    std::longjmp(readingOf(info).jump, 1);
}

void readingMessage(j_common_ptr info, int level) {
    if (level < 0) keep(info);
}

void readingStarts(j_decompress_ptr) {}
void readingEnds(j_decompress_ptr) {}

boolean nextReadSlice(j_decompress_ptr info) {
    Reading& r = readingOf(reinterpret_cast<j_common_ptr>(info));
    static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
    if (r.next >= r.bytes->size()) {
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = kEnd;
        info->src->bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    const std::size_t n = std::min(kSlice, r.bytes->size() - r.next);
    info->src->next_input_byte = reinterpret_cast<const JOCTET*>(r.bytes->data() + r.next);
    info->src->bytes_in_buffer = n;
    r.next += n;
    return TRUE;
}

void skipRead(j_decompress_ptr info, long count) {
    while (count > static_cast<long>(info->src->bytes_in_buffer)) {
        count -= static_cast<long>(info->src->bytes_in_buffer);
        nextReadSlice(info);
    }
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

}  // extern "C"

// Holds nothing with a destructor: the library may leave through the jump.
void read(Reading& r) {
    if (setjmp(r.jump)) return;
    jpeg_create_decompress(&r.info);
    r.info.src = &r.source;
    jpeg_read_header(&r.info, TRUE);
    jpeg_start_decompress(&r.info);
    JSAMPARRAY row =
        (*r.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&r.info), JPOOL_IMAGE,
                                    r.info.output_width * r.info.output_components, 1);
    while (r.info.output_scanline < r.info.output_height)
        jpeg_read_scanlines(&r.info, row, 1);
    jpeg_finish_decompress(&r.info);
}

}  // namespace

std::vector<std::string> libjpegWarnings(const std::string& jpeg) {
    std::vector<std::string> warnings;
    Reading r{};
    r.info.err = jpeg_std_error(&r.errors);
    r.errors.error_exit = readingFailed;
    r.errors.emit_message = readingMessage;
    r.source.init_source = readingStarts;
    r.source.fill_input_buffer = nextReadSlice;
    r.source.skip_input_data = skipRead;
    r.source.resync_to_restart = jpeg_resync_to_restart;
    r.source.term_source = readingEnds;
    r.bytes = &jpeg;
    r.warnings = &warnings;
    read(r);
    jpeg_destroy_decompress(&r.info);
    return warnings;
}

}  // namespace imageproc::testing
