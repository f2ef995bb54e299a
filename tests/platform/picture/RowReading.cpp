#include "RowReading.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/picture/PictureLoader.h"
#include "platform/picture/RowDecoder.h"

namespace imageproc::testing {

ReadPicture readByRows(const codecs::PictureInput& input, const codecs::DecodeLimits& limits,
                       int chunk) {
    ReadPicture read;
    codecs::OpenedRows opened = codecs::openRows(input, limits);
    if (!opened.result.decoded()) {
        read.result = opened.result;
        return read;
    }
    codecs::RowDecoder& rows = *opened.rows;
    // Rows further apart than the picture is wide, as a band's may be.
    const std::ptrdiff_t stride = rows.width() + 3;
    std::vector<std::uint32_t> band(static_cast<std::size_t>(stride) * rows.height(), 0x00BADBAD);
    for (int y = 0; y < rows.height(); y += chunk) {
        const int count = std::min(chunk, rows.height() - y);
        read.result = rows.readRows(band.data() + y * stride, stride, count);
        if (!read.result.decoded()) return read;
    }
    read.result = rows.finish();
    if (!read.pixels.resize(rows.width(), rows.height())) {
        read.result = codecs::outOfMemory();
        return read;
    }
    for (int y = 0; y < rows.height(); ++y)
        std::copy_n(band.data() + y * stride, rows.width(), read.pixels.row(y));
    return read;
}

ReadPicture readWhole(const std::string& bytes, const codecs::DecodeLimits& limits) {
    ReadPicture read;
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                             bytes.size());
    read.result = DecodePicture(span, limits, read.pixels);
    return read;
}

::testing::AssertionResult sameOutcome(const ReadPicture& got, const ReadPicture& expected) {
    const codecs::DecodeResult& a = got.result;
    const codecs::DecodeResult& b = expected.result;
    if (a.status != b.status || a.reason != b.reason || a.width != b.width ||
        a.height != b.height) {
        return ::testing::AssertionFailure()
               << "rows give status " << static_cast<int>(a.status) << " \"" << a.reason << "\" "
               << a.width << " x " << a.height << ", the whole decoder "
               << static_cast<int>(b.status) << " \"" << b.reason << "\" " << b.width << " x "
               << b.height;
    }
    if (!a.decoded()) return ::testing::AssertionSuccess();
    const PixelBuffer& p = got.pixels;
    const PixelBuffer& q = expected.pixels;
    if (p.width() != q.width() || p.height() != q.height()) {
        return ::testing::AssertionFailure()
               << "rows give " << p.width() << " x " << p.height() << ", the whole decoder "
               << q.width() << " x " << q.height();
    }
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (p.row(y)[x] != q.row(y)[x]) {
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << ") rows give " << std::hex << p.row(y)[x]
                       << ", the whole decoder " << q.row(y)[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace imageproc::testing
