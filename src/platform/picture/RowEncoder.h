#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Pictures written a few rows at a time, top to bottom, for pictures of any size. The bytes are
// those of the whole writers (BmpEncoder.h, Encoders.h) for the same pixels.

namespace imageproc::codecs {

enum class RowFormat { Bmp, Png, Jpeg };

// Why a picture of that size cannot be written in the format (a BMP of 4 GiB or more, whose
// header holds 32-bit sizes; a JPEG wider or higher than 65,500), naming no file; empty when it
// can. Asked before any work is done.
std::string sizeRefusal(RowFormat format, std::int64_t width, std::int64_t height);

// How writing went: empty reason on success, else the reason and the error number behind it
// (ENOSPC for a full disk, ENOMEM where memory could not be had; 0 for an encoder's own
// refusal).
struct RowWriteResult {
    std::string reason;
    int error = 0;
    bool ok() const { return reason.empty(); }
};

class RowEncoder {
public:
    virtual ~RowEncoder() = default;

    // The next `count` rows, row i at rows + i x stridePixels, width pixels 0xFFRRGGBB each (the
    // alpha byte ignored).
    virtual RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                                     int count) = 0;

    // After the last row: the file's end is written; the descriptor stays open.
    virtual RowWriteResult finish() = 0;
};

// An encoder writing the file to fd from its current offset, which must be 0 for a BMP: its
// rows go to their places (bottom-up) with pwrite, so fd must be a regular file. quality is
// JPEG's, 1 to 100. A PNG with threads above 1 is makeParallelPngEncoder's. Null with reason
// set when the encoder cannot start, sizeRefusal's included.
std::unique_ptr<RowEncoder> makeRowEncoder(RowFormat format, int fd, int width, int height,
                                           int quality, RowWriteResult& failure, int threads = 1);

// A PNG for one large picture, filtered and deflated on `threads` threads: the rows are cut
// into bands of a height that depends on the width alone, each deflated on its own and the
// pieces joined in order into one stream, so that the bytes are the same for any thread count
// and any way the rows are handed over. The rows are copied, and a few bands are held at once.
std::unique_ptr<RowEncoder> makeParallelPngEncoder(int fd, int width, int height, int threads,
                                                   RowWriteResult& failure);

}  // namespace imageproc::codecs
