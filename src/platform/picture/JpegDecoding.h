#pragma once

// The parts of the JPEG decoder, which share one plain struct that a longjmp may cross:
// JpegWarnings.cpp the error manager, the one place that decides which of the library's
// warnings are accepted, and the reasons of a refusal; JpegSource.cpp how the file's bytes reach
// the library; JpegOrientation.cpp the rows decoded upright as the EXIF orientation says.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE

#include "platform/picture/Decoders.h"

// jerror.h names its arithmetic-coding messages only after jpeglib.h has said they exist.
// clang-format off
extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}
// clang-format on

namespace imageproc {
class PixelBuffer;
}

namespace imageproc::codecs::jpeg {

// A progressive picture may have any number of scans, each a pass over the blocks, and a scan
// can cover them all in a few bytes: a small file could keep the decoder busy for minutes.
// Encoders write a few dozen at most; past this limit the file is refused.
inline constexpr int kMaxScans = 500;

enum class Stop { None, Warning, Error, TooManyScans, Colours };

struct ErrorManager {
    jpeg_error_mgr library;  // first, so the library's pointer to it leads here
    std::jmp_buf jump;
    Stop stop;
    int code;
    char message[JMSG_LENGTH_MAX];
};

// The file's bytes, handed to the library a slice at a time (JpegSource.cpp says why).
struct Source {
    jpeg_source_mgr library;  // first, so the library's pointer to it leads here
    const JOCTET* bytes;
    std::size_t size;
    std::size_t sliceEnd;  // where the slice the library holds ends
};

// Everything a longjmp may cross: plain data only.
struct Decoding {
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    Source source;
};

// The output width of the widest decode libjpeg supports fits an int; the library checks it.
inline int outputWidth(const Decoding& d) {
    return static_cast<int>(d.info.output_width);
}
inline int outputHeight(const Decoding& d) {
    return static_cast<int>(d.info.output_height);
}

// Sets the error manager and the progress monitor that watch the decoding; a warning that may
// change a pixel, an error or too many scans leave through the jump point in d.errors.
void watchDecoding(Decoding& d);

// Why the decoding stopped, in the user's words.
DecodeResult refusal(const Decoding& d, long memoryLimit);

// Gives the library the file's bytes; an empty file stops at once.
void useSource(Decoding& d, const std::uint8_t* bytes, std::size_t size);

// The EXIF orientation from the APP1 segments that the header's reading kept, 1 without one.
// May throw std::bad_alloc.
int orientationOf(const Decoding& d);

// Decodes every row into `out`, which is the size of the upright picture. Calls into the
// library, so it may leave through the jump point.
void decodeUpright(Decoding& d, PixelBuffer& out, int orientation);

}  // namespace imageproc::codecs::jpeg
