// How the file's bytes reach libjpeg: from memory, a slice at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/picture/JpegDecoding.h"

namespace imageproc::codecs::jpeg {

namespace {

// libjpeg-turbo decodes a baseline MCU on a fast path when its buffer holds at least 512 bytes
// for each block of the MCU, and that path takes a code no table holds for a zero, silently;
// the path it takes otherwise reports the code. Slices shorter than 512 bytes keep it on that
// path, which gives the same pixels for every good file.
constexpr std::size_t kSliceBytes = 500;

Source& sourceOf(j_decompress_ptr info) {
    return *reinterpret_cast<Source*>(info->src);
}

extern "C" {

void startSource(j_decompress_ptr) {}

boolean nextSlice(j_decompress_ptr info) {
    Source& source = sourceOf(info);
    if (source.sliceEnd == source.size) {
        // Past the end of the file: an end marker stands in, after the warning that refuses it.
        static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = kEnd;
        info->src->bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    const std::size_t start = source.sliceEnd;
    source.sliceEnd = std::min(source.size, start + kSliceBytes);
    info->src->next_input_byte = source.bytes + start;
    info->src->bytes_in_buffer = source.sliceEnd - start;
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    auto left = static_cast<std::size_t>(count);
    while (left > info->src->bytes_in_buffer) {
        left -= info->src->bytes_in_buffer;
        info->src->bytes_in_buffer = 0;
        nextSlice(info);
    }
    info->src->next_input_byte += left;
    info->src->bytes_in_buffer -= left;
}

void endSource(j_decompress_ptr) {}

}  // extern "C"

}  // namespace

void useSource(Decoding& d, const std::uint8_t* bytes, std::size_t size) {
    if (size == 0) ERREXIT(&d.info, JERR_INPUT_EMPTY);
    d.source = {};
    d.source.bytes = bytes;
    d.source.size = size;
    d.source.library.init_source = startSource;
    d.source.library.fill_input_buffer = nextSlice;
    d.source.library.skip_input_data = skipBytes;
    d.source.library.resync_to_restart = jpeg_resync_to_restart;
    d.source.library.term_source = endSource;
    d.info.src = &d.source.library;
}

}  // namespace imageproc::codecs::jpeg
