/*
 * Picks a decoder by a file's first bytes and supplies what the format decoders share: filling a
 * buffer with every row, and serving a picture decoded whole as if it came by rows. Opening yields
 * either a decoder or the reason for a refusal. Rows are then taken in order, and finish() gives
 * its verdict after the last.
 */
#include "platform/picture/PictureRows.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>

#include "platform/picture/PictureLoader.h"

namespace imageproc::codecs {

DecodeResult PictureRows::readAll(PixelBuffer& out) {
    if (!out.resize(width(), height())) return outOfMemory();
    if (DecodeResult rows = readRows(out.bits(), out.stride(), height()); !rows.decoded())
        return rows;
    return finish();
}

DecodeResult WholeRows::readRows(std::uint32_t* out, std::ptrdiff_t stridePixels, int count) {
    if (!decoded_) {
        if (DecodeResult whole = decodeWhole(picture_); !whole.decoded()) return whole;
        decoded_ = true;
    }
    // With 10 rows, 8 of them served, a count of 4 copies 2 and is still ok. After the release
    // below the height is 0, so a further call copies nothing.
    const int rows = std::min(count, picture_.height() - next_);
    for (int i = 0; i < rows; ++i) {
        std::copy_n(picture_.row(next_ + i), picture_.width(), out + i * stridePixels);
    }
    next_ += rows;
    // The last row served, the picture's memory goes back at once.
    if (next_ == picture_.height()) picture_.release();
    return DecodeResult::ok();
}

DecodeResult WholeRows::decodeNow() {
    if (DecodeResult whole = decodeWhole(picture_); !whole.decoded()) return whole;
    // The first readRows then copies from picture_ without decoding again.
    decoded_ = true;
    setSize(picture_.width(), picture_.height());
    return DecodeResult::ok();
}

// The input must outlive the decoder returned: the PNG one keeps a pointer to it.
OpenedPictureRows openPictureRows(const PictureInput& input, const DecodeLimits& limits) {
    if (input.size() == 0) return {emptyFileRefusal(), nullptr};
    // Enough of the file to tell its format, and what it seems to be when it is none of them.
    std::array<std::uint8_t, kRecognisedBytes> head{};
    // Cleared so that a failed read that sets no errno is reported as EIO, not as some earlier
    // error.
    errno = 0;
    const std::int64_t got = input.read(0, head);
    if (got < 0) return {systemRefusal(errno != 0 ? errno : EIO), nullptr};
    // Only the bytes read count: a short file is not judged by the zeros behind them.
    const std::span<const std::uint8_t> first(head.data(), static_cast<std::size_t>(got));
    switch (sniff(first)) {
        case Format::Bmp:
            return openBmpRows(input, limits);
        case Format::Gif:
            return openGifRows(input, limits);
        case Format::Jpeg:
            return openJpegRows(input, limits);
        case Format::Png:
            return openPngRows(input, limits);
        case Format::Unknown:
            break;
    }
    return {unrecognisedRefusal(first), nullptr};
}

OpenedPictureRows openedIf(DecodeResult result, std::unique_ptr<PictureRows> rows) {
    if (!result.decoded()) rows.reset();
    return {std::move(result), std::move(rows)};
}

DecodeResult readWhole(OpenedPictureRows opened, PixelBuffer& out) {
    if (!opened.result.decoded()) return std::move(opened.result);
    return opened.rows->readAll(out);
}

OpenedRows openRows(const PictureInput& input, const DecodeLimits& limits) {
    OpenedPictureRows opened = openPictureRows(input, limits);
    return {std::move(opened.result), std::move(opened.rows)};
}

}  // namespace imageproc::codecs
