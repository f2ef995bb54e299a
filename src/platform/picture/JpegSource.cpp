// How the file's bytes reach libjpeg: read from the picture's input, a slice at a time.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

#include "platform/picture/JpegDecoding.h"
#include "platform/picture/PictureInput.h"

namespace imageproc::codecs::jpeg {

namespace {

// libjpeg-turbo decodes a baseline MCU on a fast path when its buffer holds at least 512 bytes
// for each block of the MCU, and that path takes a code no table holds for a zero, silently;
// the path it takes otherwise reports the code. Slices shorter than 512 bytes (kSliceBytes)
// keep it on that path, which gives the same pixels for every good file.
constexpr std::int64_t kSliceBytes = 500;
static_assert(kSourceBufferBytes % kSliceBytes == 0);

Source& sourceOf(j_decompress_ptr info) {
    return *reinterpret_cast<Source*>(info->src);
}

extern "C" {

void startSource(j_decompress_ptr) {}

boolean nextSlice(j_decompress_ptr info) {
    Source& source = sourceOf(info);
    const std::int64_t start = source.sliceEnd;
    if (start >= source.bufferStart + source.bufferBytes && start < source.size) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
            source.size - start, static_cast<std::int64_t>(kSourceBufferBytes)));
        errno = 0;
        const std::int64_t got = source.input->read(start, std::span(source.buffer, want));
        if (got < 0) {
            source.readError = errno != 0 ? errno : EIO;
            ERREXIT(info, JERR_FILE_READ);
        }
        source.bufferStart = start;
        source.bufferBytes = got;
    }
    const std::int64_t got = std::min(kSliceBytes, source.bufferStart + source.bufferBytes - start);
    if (got <= 0) {
        // Past the end of the file: an end marker stands in, after the warning that refuses it.
        static const JOCTET kEnd[] = {0xFF, JPEG_EOI};
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = kEnd;
        info->src->bytes_in_buffer = sizeof kEnd;
        return TRUE;
    }
    source.sliceEnd = start + got;
    info->src->next_input_byte = source.buffer + (start - source.bufferStart);
    info->src->bytes_in_buffer = static_cast<std::size_t>(got);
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

std::unique_ptr<Decoding> newDecoding() {
    static_assert(std::is_standard_layout_v<Decoding> && std::is_trivially_copyable_v<Decoding>);
    auto d = std::make_unique_for_overwrite<Decoding>();
    auto* bytes = reinterpret_cast<unsigned char*>(d.get());
    const std::size_t buffer = offsetof(Decoding, source) + offsetof(Source, buffer);
    const std::size_t after = buffer + kSourceBufferBytes;
    std::memset(bytes, 0, buffer);
    std::memset(bytes + after, 0, sizeof(Decoding) - after);
    return d;
}

bool markerNext(const Decoding& d) {
    // More fill bytes than this are taken for a marker's: the library reads on and judges them.
    constexpr std::int64_t kLook = 64;
    const Source& source = d.source;
    const std::int64_t at =
        source.sliceEnd - static_cast<std::int64_t>(d.info.src->bytes_in_buffer);
    const std::int64_t want = std::min(kLook, source.size - at);
    if (want <= 0) return true;
    JOCTET copy[kLook];
    const JOCTET* bytes = copy;
    std::int64_t got = want;
    if (at >= source.bufferStart && at + want <= source.bufferStart + source.bufferBytes) {
        bytes = source.buffer + (at - source.bufferStart);
    } else {
        got = source.input->read(at, std::span(copy, static_cast<std::size_t>(want)));
        if (got <= 0) return true;
    }
    if (bytes[0] != 0xFF) return false;
    std::int64_t i = 1;
    while (i < got && bytes[i] == 0xFF)
        ++i;
    return i == got || bytes[i] != 0;
}

void useSource(Decoding& d, const PictureInput& input) {
    if (input.size() == 0) ERREXIT(&d.info, JERR_INPUT_EMPTY);
    // Every field but the buffer, which the reads fill before the library sees a byte of it: a
    // picture does not zero 64 KB it is about to overwrite.
    d.source.library = {};
    d.source.sliceEnd = d.source.bufferStart = d.source.bufferBytes = 0;
    d.source.readError = 0;
    d.source.input = &input;
    d.source.size = input.size();
    d.source.library.init_source = startSource;
    d.source.library.fill_input_buffer = nextSlice;
    d.source.library.skip_input_data = skipBytes;
    d.source.library.resync_to_restart = jpeg_resync_to_restart;
    d.source.library.term_source = endSource;
    d.info.src = &d.source.library;
}

}  // namespace imageproc::codecs::jpeg
