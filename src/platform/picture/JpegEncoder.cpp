// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/NotEnoughMemory.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/RowEncoders.h"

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

// The file's bytes leave a chunk at a time for the sink. The chunk is allocated and freed only
// here, so that after an error jump nothing is left to free but what the encoder holds.
constexpr std::size_t kChunk = 64 * 1024;

struct Destination {
    jpeg_destination_mgr library;  // first, so the library's pointer to it leads here
    unsigned char* chunk;          // from malloc, kChunk bytes
    ByteSink* sink;
    int sinkError;  // why the sink refused the bytes; 0 while it takes them
};

Destination& destinationOf(j_compress_ptr info) {
    return *reinterpret_cast<Destination*>(info->dest);
}

// Hands the sink `size` bytes of the chunk; the error jump leaves from here when it refuses.
void pass(j_compress_ptr info, std::size_t size) {
    Destination& d = destinationOf(info);
    d.sinkError = d.sink->put(d.chunk, size);
    if (d.sinkError != 0) ERREXIT(info, JERR_FILE_WRITE);
    d.library.next_output_byte = d.chunk;
    d.library.free_in_buffer = kChunk;
}

extern "C" {

void startDestination(j_compress_ptr info) {
    Destination& d = destinationOf(info);
    if (d.chunk == nullptr) d.chunk = static_cast<unsigned char*>(std::malloc(kChunk));
    if (d.chunk == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    d.library.next_output_byte = d.chunk;
    d.library.free_in_buffer = kChunk;
}

// Called when the chunk is full, whatever next_output_byte and free_in_buffer say then (the
// Huffman coder keeps its own copies of them meanwhile).
boolean passChunk(j_compress_ptr info) {
    pass(info, kChunk);
    return TRUE;
}

void finishDestination(j_compress_ptr info) {
    pass(info, kChunk - destinationOf(info).library.free_in_buffer);
}

}  // extern "C"

// 0xFFRRGGBB in memory: B, G, R, X on a little-endian machine.
constexpr J_COLOR_SPACE kPixelLayout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Baseline, 4:2:0 chroma as the library's defaults give. Every function that calls into the
// library sets its jump first and holds nothing but plain data while it runs, so that a jump
// skips no destructor; after one, the encoder only reports.
class JpegRowEncoder final : public RowEncoder {
public:
    JpegRowEncoder(ByteSink& sink, int width, int height) : width_(width), height_(height) {
        destination_.sink = &sink;
        info_.err = jpeg_std_error(&errors_.library);
        errors_.library.error_exit = errorExit;
        errors_.library.output_message = silence;
    }

    ~JpegRowEncoder() override {
        if (created_) jpeg_destroy_compress(&info_);
        std::free(destination_.chunk);
    }

    RowWriteResult start(int quality) {
        if (!begin(quality)) return failure();
        return {};
    }

    RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                             int count) override {
        if (failed_) return failure();
        if (count < 0 || count > height_ - static_cast<int>(info_.next_scanline))
            return {"more rows than the picture has", 0};
        if (!scan(rows, stridePixels, count)) return failure();
        return {};
    }

    RowWriteResult finish() override {
        if (failed_) return failure();
        if (static_cast<int>(info_.next_scanline) != height_)
            return {"fewer rows than the picture has", 0};
        if (!end()) return failure();
        return {};
    }

private:
    bool begin(int quality) {
        if (setjmp(errors_.back) != 0) return fail();
        created_ = true;  // destroying a struct the library has not set up yet is harmless
        jpeg_create_compress(&info_);
        destination_.library.init_destination = startDestination;
        destination_.library.empty_output_buffer = passChunk;
        destination_.library.term_destination = finishDestination;
        info_.dest = &destination_.library;
        info_.image_width = static_cast<JDIMENSION>(width_);
        info_.image_height = static_cast<JDIMENSION>(height_);
        info_.input_components = 4;
        info_.in_color_space = kPixelLayout;
        jpeg_set_defaults(&info_);
        jpeg_set_quality(&info_, quality, TRUE);
        jpeg_start_compress(&info_, TRUE);
        return true;
    }

    bool scan(const std::uint32_t* rows, std::ptrdiff_t stridePixels, int count) {
        if (setjmp(errors_.back) != 0) return fail();
        for (int i = 0; i < count; ++i) {
            // libjpeg takes rows as non-const pointers but only reads them.
            JSAMPROW row =
                reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(rows + i * stridePixels));
            jpeg_write_scanlines(&info_, &row, 1);
        }
        return true;
    }

    bool end() {
        if (setjmp(errors_.back) != 0) return fail();
        jpeg_finish_compress(&info_);
        return true;
    }

    bool fail() {
        failed_ = true;
        return false;
    }

    RowWriteResult failure() const {
        if (destination_.sinkError != 0) return sinkFailure(destination_.sinkError);
        if (errors_.code == JERR_OUT_OF_MEMORY) return {std::string(kNotEnoughMemory), ENOMEM};
        return {std::string("cannot make the JPEG data: ") + errors_.text, 0};
    }

    int width_;
    int height_;
    ErrorManager errors_{};
    Destination destination_{};
    jpeg_compress_struct info_{};
    bool created_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<RowEncoder> makeJpegRowEncoder(ByteSink& sink, int width, int height, int quality,
                                               RowWriteResult& failure) {
    if (quality < 1 || quality > 100) {
        failure = {"the JPEG quality must be from 1 to 100", 0};
        return nullptr;
    }
    auto encoder = std::make_unique<JpegRowEncoder>(sink, width, height);
    failure = encoder->start(quality);
    if (!failure.ok()) return nullptr;
    return encoder;
}

Encoded encodeJpeg(const PixelView& picture, int quality) {
    return encodeWhole(picture, [&](ByteSink& sink, RowWriteResult& failure) {
        return makeJpegRowEncoder(sink, picture.width, picture.height, quality, failure);
    });
}

}  // namespace imageproc::codecs
