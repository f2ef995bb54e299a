#pragma once

// The parts of the JPEG decoder, which share one plain struct that a longjmp may cross:
// JpegWarnings.cpp the error manager, the one place that decides which of the library's
// warnings are accepted, and the reasons of a refusal; JpegSource.cpp how the file's bytes reach
// the library; JpegOrientation.cpp the rows decoded upright as the EXIF orientation says.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <memory>

#include "platform/picture/Decoders.h"

// jerror.h names its arithmetic-coding messages only after jpeglib.h has said they exist;
// jpegint.h gives the marker reader, whose two reading methods the check of the scans' ends
// stands in front of.
// clang-format off
extern "C" {
#include <jpeglib.h>
#include <jerror.h>
#include <jpegint.h>
}
// clang-format on

namespace imageproc {
class PixelBuffer;
}

namespace imageproc::codecs {
class PictureInput;
}

namespace imageproc::codecs::jpeg {

// A progressive picture may have any number of scans, each a pass over the blocks, and a scan
// can cover them all in a few bytes: a small file could keep the decoder busy for minutes.
// Encoders write a few dozen at most; past this limit the file is refused.
inline constexpr int kMaxScans = 500;

// BytesAfterScan and BytesBeforeRestart: coded data goes on where a scan or a restart interval
// has decoded its last block.
enum class Stop { None, Warning, Error, TooManyScans, Colours, BytesAfterScan, BytesBeforeRestart };

struct ErrorManager {
    jpeg_error_mgr library;  // first, so the library's pointer to it leads here
    std::jmp_buf jump;
    Stop stop;
    int code;
    char message[JMSG_LENGTH_MAX];
};

// The file's bytes, read into a buffer and handed to the library from there a slice at a time
// (JpegSource.cpp says why): 128 slices of 500 bytes, so that every slice but the file's last
// has the same 500 bytes wherever the buffer was filled.
inline constexpr std::size_t kSourceBufferBytes = 128 * 500;
struct Source {
    jpeg_source_mgr library;  // first, so the library's pointer to it leads here
    const PictureInput* input;
    std::int64_t size;
    std::int64_t sliceEnd;     // where the slice the library holds ends, in the file
    std::int64_t bufferStart;  // where the buffer's bytes lie in the file
    std::int64_t bufferBytes;
    int readError;  // errno of a read that failed, 0 while none has
    JOCTET buffer[kSourceBufferBytes];
};

// The marker reader's own methods, which the check of the scans' ends calls after its check.
struct MarkerMethods {
    int (*readMarkers)(j_decompress_ptr);
    jpeg_marker_parser_method readRestartMarker;
};

// Everything a longjmp may cross: plain data only.
struct Decoding {
    jpeg_decompress_struct info;  // first, so the library's pointer to it leads here
    ErrorManager errors;
    MarkerMethods markers;
    jpeg_progress_mgr progress;
    Source source;
    bool started;  // jpeg_start_decompress was called
};

// A decoding of zeros but for the source's buffer, which the reads fill before the library sees
// a byte of it: a picture does not zero 64 KB it is about to overwrite.
std::unique_ptr<Decoding> newDecoding();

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

// After jpeg_create_decompress: the marker reader checks, before it looks for the marker after a
// scan or a restart interval, that the coded data ends there. A scan whose codes went out of step
// after a damaged bit may decode its last block before the end of its data; the bytes left over
// then stand where a marker should. Stray bytes between other segments are left to the library,
// which skips them with a harmless warning.
void watchScanEnds(Decoding& d);

// Why the decoding stopped, in the user's words.
DecodeResult refusal(const Decoding& d, long memoryLimit);

// Gives the library the file's bytes; an empty file stops at once, a failed read as an error.
void useSource(Decoding& d, const PictureInput& input);

// Whether the bytes the library reads next begin a marker: 0xFF, any fill bytes of 0xFF, then a
// code other than 0 (after which 0 is a stuffed byte of coded data). True where that cannot be
// told: at the end of the file, after a long run of fill bytes, or where a read fails (the
// library's own read then stops the decoding).
bool markerNext(const Decoding& d);

// The EXIF orientation from the APP1 segments that the header's reading kept, 1 without one.
// May throw std::bad_alloc.
int orientationOf(const Decoding& d);

// Decodes every row into `out`, which is the size of the upright picture. Calls into the
// library, so it may leave through the jump point.
void decodeUpright(Decoding& d, PixelBuffer& out, int orientation);

// Decodes the next `count` rows as they are stored, row i at out + i x stride (which may be
// negative), mirrored if asked. May leave through the jump point.
void readScanlines(Decoding& d, std::uint32_t* out, std::ptrdiff_t stride, int count, bool mirror);

}  // namespace imageproc::codecs::jpeg
