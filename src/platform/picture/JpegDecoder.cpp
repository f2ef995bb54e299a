// JPEG over libjpeg-turbo, with the settings of the old loader: the library's defaults (the
// accurate integer DCT, fancy upsampling), grayscale shown as grey RGB, CMYK and YCCK taken as
// Adobe writes them (inverted) and turned into RGB by scaling with the black channel.
//
// libjpeg leaves through error_exit, which must not return: the calls into the library run in
// small functions that set a jump point and hold nothing with a destructor, over a plain
// struct. Every warning comes to emitMessage, the one place that decides what is accepted.

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <new>
#include <string>
#include <vector>

#include "platform/picture/Decoders.h"
#include "platform/picture/ExifOrientation.h"
#include "platform/picture/PixelBuffer.h"

// jerror.h names its arithmetic-coding messages only after jpeglib.h has said they exist.
// clang-format off
extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}
// clang-format on

namespace imageproc::codecs {

namespace {

// A progressive picture may have any number of scans, each a pass over the blocks, and a scan
// can cover them all in a few bytes: a small file could keep the decoder busy for minutes.
// Encoders write a few dozen at most; past this limit the file is refused.
constexpr int kMaxScans = 500;
// Rows decoded at a time when the picture is turned on its side.
constexpr int kStripRows = 16;

enum class Stop { None, Warning, Error, TooManyScans, Colours };

struct ErrorManager {
    jpeg_error_mgr library;  // first, so the library's pointer to it leads here
    std::jmp_buf jump;
    Stop stop;
    int code;
    char message[JMSG_LENGTH_MAX];
};

// The file's bytes, handed to the library a slice at a time.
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

ErrorManager& errorsOf(j_common_ptr info) {
    return *reinterpret_cast<ErrorManager*>(info->err);
}

[[noreturn]] void stopDecoding(j_common_ptr info, Stop stop) {
    ErrorManager& errors = errorsOf(info);
    errors.stop = stop;
    errors.code = info->err->msg_code;
    (*info->err->format_message)(info, errors.message);
    std::longjmp(errors.jump, 1);
}

// Warnings after which the pixels are still the file's own.
bool harmless(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:  // bytes between the end of a segment and the next marker
        case JWRN_JFIF_MAJOR:       // a JFIF version from the future
        case JWRN_ADOBE_XFORM:      // an unknown transform code, read as YCC as always
        case JWRN_BOGUS_ICC:        // a colour profile, which is not applied
            return true;
        default:
            return false;
    }
}

extern "C" {

void errorExit(j_common_ptr info) {
    stopDecoding(info, Stop::Error);
}

void emitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    if (harmless(info->err->msg_code)) {
        ++info->err->num_warnings;
        return;
    }
    stopDecoding(info, Stop::Warning);
}

void outputMessage(j_common_ptr) {}

void watchScans(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        ErrorManager& errors = errorsOf(info);
        errors.stop = Stop::TooManyScans;
        std::longjmp(errors.jump, 1);
    }
}

// libjpeg-turbo decodes a baseline MCU on a fast path when its buffer holds at least 512 bytes
// for each block of the MCU, and that path takes a code no table holds for a zero, silently;
// the path it takes otherwise reports the code. Slices shorter than 512 bytes keep it on that
// path, which gives the same pixels for every good file.
constexpr std::size_t kSliceBytes = 500;

Source& sourceOf(j_decompress_ptr info) {
    return *reinterpret_cast<Source*>(info->src);
}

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

// The output width of the widest decode libjpeg supports fits an int; the library checks it.
int outputWidth(const Decoding& d) {
    return static_cast<int>(d.info.output_width);
}
int outputHeight(const Decoding& d) {
    return static_cast<int>(d.info.output_height);
}

bool readHeader(Decoding& d, const std::uint8_t* bytes, std::size_t size, long memoryLimit) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = memoryLimit;
    d.info.progress = &d.progress;
    useSource(d, bytes, size);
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
            d.errors.stop = Stop::Colours;
            return false;
    }
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

// Adobe's inverted CMYK, in place: each pixel's four bytes become its 0xFFRRGGBB word.
void cmykToRgb(std::uint32_t* row, int width) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(row);
    for (int x = 0; x < width; ++x, bytes += 4) {
        const std::uint32_t k = bytes[3];
        const std::uint32_t r = k * bytes[0] / 255, g = k * bytes[1] / 255, b = k * bytes[2] / 255;
        row[x] = PixelBuffer::kOpaque | r << 16 | g << 8 | b;
    }
}

// Orientations 1 to 4 keep the rows whole: each is decoded straight into its place.
void decodeRows(Decoding& d, PixelBuffer& out, int orientation, bool cmyk) {
    const int width = outputWidth(d), height = outputHeight(d);
    const bool flip = orientation == 3 || orientation == 4;
    const bool mirror = orientation == 2 || orientation == 3;
    JSAMPROW rows[kStripRows];
    while (d.info.output_scanline < d.info.output_height) {
        const int y = static_cast<int>(d.info.output_scanline);
        const int count = std::min(kStripRows, height - y);
        for (int i = 0; i < count; ++i)
            rows[i] = reinterpret_cast<JSAMPROW>(out.row(flip ? height - 1 - (y + i) : y + i));
        const int got =
            static_cast<int>(jpeg_read_scanlines(&d.info, rows, static_cast<JDIMENSION>(count)));
        for (int i = 0; i < got; ++i) {
            auto* row = reinterpret_cast<std::uint32_t*>(rows[i]);
            if (cmyk) cmykToRgb(row, width);
            if (mirror) std::reverse(row, row + width);
        }
    }
}

// Orientations 5 to 8 turn rows into columns: a strip of rows is decoded, then each of its
// columns is written as a run along one row of the upright picture.
void decodeTurned(Decoding& d, PixelBuffer& out, int orientation, bool cmyk) {
    const int width = outputWidth(d), height = outputHeight(d);
    // Source (x, y) goes to upright (dx, dy): dx from y, dy from x.
    const bool reverseX = orientation == 6 || orientation == 7;  // dx = height - 1 - y
    const bool reverseY = orientation == 7 || orientation == 8;  // dy = width - 1 - x
    auto* strip = static_cast<std::uint32_t*>((*d.info.mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
        sizeof(std::uint32_t) * static_cast<std::size_t>(width) * kStripRows));
    JSAMPROW rows[kStripRows];
    for (int i = 0; i < kStripRows; ++i)
        rows[i] = reinterpret_cast<JSAMPROW>(strip + static_cast<std::ptrdiff_t>(i) * width);
    while (d.info.output_scanline < d.info.output_height) {
        const int y0 = static_cast<int>(d.info.output_scanline);
        int got = 0;
        const int wanted = std::min(kStripRows, height - y0);
        while (got < wanted) {
            got += static_cast<int>(
                jpeg_read_scanlines(&d.info, rows + got, static_cast<JDIMENSION>(wanted - got)));
        }
        if (cmyk) {
            for (int i = 0; i < got; ++i)
                cmykToRgb(strip + static_cast<std::ptrdiff_t>(i) * width, width);
        }
        for (int x = 0; x < width; ++x) {
            std::uint32_t* target = out.row(reverseY ? width - 1 - x : x);
            const std::uint32_t* source = strip + x;
            if (reverseX) {
                std::uint32_t* at = target + (height - 1 - y0);
                for (int i = 0; i < got; ++i)
                    *at-- = source[static_cast<std::ptrdiff_t>(i) * width];
            } else {
                std::uint32_t* at = target + y0;
                for (int i = 0; i < got; ++i)
                    *at++ = source[static_cast<std::ptrdiff_t>(i) * width];
            }
        }
    }
}

bool decodePixels(Decoding& d, PixelBuffer& out, int orientation) {
    if (setjmp(d.errors.jump)) return false;
    jpeg_start_decompress(&d.info);
    const bool cmyk = d.info.out_color_space == JCS_CMYK;
    if (orientation >= 5) {
        decodeTurned(d, out, orientation, cmyk);
    } else {
        decodeRows(d, out, orientation, cmyk);
    }
    // Reads on to the end of the picture, where a missing end or a broken last scan shows.
    jpeg_finish_decompress(&d.info);
    return true;
}

int orientationOf(const Decoding& d) {
    std::vector<std::uint8_t> app1;
    for (jpeg_saved_marker_ptr m = d.info.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) app1.insert(app1.end(), m->data, m->data + m->data_length);
    }
    return app1.empty() ? 1 : exifOrientation(app1);
}

std::string damaged(const std::string& what) {
    return "The picture file is damaged: " + what;
}

DecodeResult refusal(const ErrorManager& errors, long memoryLimit) {
    const std::string message = errors.message;
    switch (errors.stop) {
        case Stop::TooManyScans:
            return DecodeResult::failed(
                "The picture file has too many JPEG scans to decode: more than " +
                std::to_string(kMaxScans));
        case Stop::Colours:
            return DecodeResult::failed(
                "The picture file holds JPEG data in a colour space that cannot be shown");
        case Stop::Warning:
            switch (errors.code) {
                case JWRN_JPEG_EOF:
                    return DecodeResult::failed(
                        "The picture file is incomplete: its JPEG data ends early");
                case JWRN_HIT_MARKER:
                    return DecodeResult::failed(damaged("a scan of its JPEG data ends early"));
                case JWRN_HUFF_BAD_CODE:
                    return DecodeResult::failed(damaged("its JPEG data has a bad Huffman code"));
                case JWRN_ARITH_BAD_CODE:
                    return DecodeResult::failed(damaged("its JPEG data has a bad arithmetic code"));
                case JWRN_MUST_RESYNC:
                    return DecodeResult::failed(
                        damaged("its JPEG data has a restart marker out of place"));
                case JWRN_BOGUS_PROGRESSION:
                    return DecodeResult::failed(
                        damaged("its JPEG scans refine coefficients out of order"));
                default:
                    return DecodeResult::failed(
                        damaged("its JPEG data is wrong (" + message + ")"));
            }
        case Stop::Error:
        case Stop::None:
            break;
    }
    switch (errors.code) {
        case JERR_OUT_OF_MEMORY:
            return outOfMemory();
        case JERR_NO_BACKING_STORE:
            return DecodeResult::failed(
                "The picture is too large to load: its JPEG data needs more than " +
                std::to_string(memoryLimit / (1024 * 1024)) + " MB to decode");
        case JERR_INPUT_EMPTY:
        case JERR_INPUT_EOF:
            return DecodeResult::failed("The picture file is incomplete: its JPEG data ends early");
        case JERR_NO_IMAGE:
            return DecodeResult::failed("The JPEG file holds no picture");
        case JERR_BAD_PRECISION:
        case JERR_NOT_COMPILED:
        case JERR_SOF_UNSUPPORTED:
        case JERR_IMAGE_TOO_BIG:
            return DecodeResult::failed(
                "The picture file uses a kind of JPEG that cannot be read (" + message + ")");
        default:
            return DecodeResult::failed(
                damaged("its JPEG data cannot be decoded (" + message + ")"));
    }
}

}  // namespace

DecodeResult decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                        PixelBuffer& out) {
    if (bytes.empty()) return DecodeResult::failed("The file is empty, not a picture");
    // The library's own memory beside the pixels: a progressive or multi-scan picture keeps
    // all its coefficients, up to 8 bytes a pixel for four full-size components.
    const long memoryLimit = static_cast<long>(2 * limits.maxPixelBytes + (32 << 20));
    Decoding d{};
    d.info.err = jpeg_std_error(&d.errors.library);
    d.errors.library.error_exit = errorExit;
    d.errors.library.emit_message = emitMessage;
    d.errors.library.output_message = outputMessage;
    d.progress.progress_monitor = watchScans;

    DecodeResult result = DecodeResult::ok();
    if (!readHeader(d, bytes.data(), bytes.size(), memoryLimit)) {
        result = refusal(d.errors, memoryLimit);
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
                result = refusal(d.errors, memoryLimit);
            }
        }
    }
    jpeg_destroy_decompress(&d.info);
    return result;
}

}  // namespace imageproc::codecs
