/*
 * Feeds the pipeline from a picture in memory and collects its output in another, checking how the
 * rows are asked for and given. The plain pair moves strictly forward through one row counter. The
 * other pair also serves rows at any position, and its sequential calls go through the same
 * positioned functions. Misuse by the caller throws std::logic_error, while a damaged file is
 * imitated by a failed result.
 */
#include "pipeline/MemoryRows.h"

#include <algorithm>
#include <stdexcept>

namespace imageproc::testing {

// The picture is held by reference and must outlive the decoder. The default refuseAt of -1 never
// matches, as rows count up from 0.
MemoryRowDecoder::MemoryRowDecoder(const PixelBuffer& picture, int refuseAt)
    : picture_(picture), refuseAt_(refuseAt) {
    width_ = picture.width();
    height_ = picture.height();
}

codecs::DecodeResult MemoryRowDecoder::readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                                int count) {
    if (count < 1 || next_ + count > height_)
        throw std::logic_error("rows past the picture asked for");
    for (int i = 0; i < count; ++i, ++next_) {
        // Rows before the refused one are already copied, and the counter stays on it: with
        // refuseAt 5, asking for 4 rows from row 3 delivers 3 and 4, and rowsRead() gives 5.
        if (next_ == refuseAt_) return codecs::DecodeResult::failed("damaged at a row");
        std::copy_n(picture_.row(next_), width_, out + i * stridePixels);
    }
    return codecs::DecodeResult::ok();
}

codecs::DecodeResult MemoryRowDecoder::finish() {
    if (next_ != height_) throw std::logic_error("finished before the last row");
    return codecs::DecodeResult::ok();
}

MemoryRowEncoder::MemoryRowEncoder(int width, int height) {
    if (!picture_.resize(width, height)) throw std::bad_alloc();
}

codecs::RowWriteResult MemoryRowEncoder::writeRows(const std::uint32_t* rows,
                                                   std::ptrdiff_t stridePixels, int count) {
    if (count < 1 || next_ + count > picture_.height())
        throw std::logic_error("rows past the picture given");
    for (int i = 0; i < count; ++i, ++next_)
        std::copy_n(rows + i * stridePixels, picture_.width(), picture_.row(next_));
    return {};
}

codecs::RowWriteResult MemoryRowEncoder::finish() {
    // finished() can become true only once every row has arrived.
    if (next_ != picture_.height()) throw std::logic_error("finished before the last row");
    finished_ = true;
    return {};
}

AnywhereRowDecoder::AnywhereRowDecoder(const PixelBuffer& picture) : picture_(picture) {
    width_ = picture.width();
    height_ = picture.height();
}

codecs::DecodeResult AnywhereRowDecoder::readRows(std::uint32_t* out, std::ptrdiff_t stridePixels,
                                                  int count) {
    readRowsAt(next_, out, stridePixels, count);
    next_ += count;
    return codecs::DecodeResult::ok();
}

// Changes no member, next_ included, so several threads can read at once.
void AnywhereRowDecoder::readRowsAt(std::int32_t first, std::uint32_t* out,
                                    std::ptrdiff_t stridePixels, std::int32_t count) const {
    if (count < 1 || first < 0 || first + count > height_)
        throw std::logic_error("rows past the picture asked for");
    for (int i = 0; i < count; ++i)
        std::copy_n(picture_.row(first + i), width_, out + i * stridePixels);
}

AnywhereRowEncoder::AnywhereRowEncoder(int width, int height)
    : writes_(static_cast<std::size_t>(height), 0) {
    if (!picture_.resize(width, height)) throw std::bad_alloc();
}

codecs::RowWriteResult AnywhereRowEncoder::writeRows(const std::uint32_t* rows,
                                                     std::ptrdiff_t stridePixels, int count) {
    writeRowsAt(next_, rows, stridePixels, count);
    next_ += count;
    return {};
}

void AnywhereRowEncoder::writeRowsAt(std::int32_t first, const std::uint32_t* rows,
                                     std::ptrdiff_t stridePixels, std::int32_t count) {
    if (count < 1 || first < 0 || first + count > picture_.height())
        throw std::logic_error("rows past the picture given");
    for (int i = 0; i < count; ++i) {
        std::copy_n(rows + i * stridePixels, picture_.width(), picture_.row(first + i));
        // Each row has its own counter, so threads writing different rows share none.
        ++writes_[static_cast<std::size_t>(first + i)];
    }
}

codecs::RowWriteResult AnywhereRowEncoder::finish() {
    // Catches both a row left out (0) and one written twice (2), which next_ can't show because
    // writeRowsAt leaves it alone.
    if (std::any_of(writes_.begin(), writes_.end(), [](int n) { return n != 1; }))
        throw std::logic_error("a row not written once");
    return {};
}

}  // namespace imageproc::testing
