// Run-length BMP rows: pairs of a count and a value, or an escape (0) and its code (end of
// row, end of bitmap, a delta, or stored pixels).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/picture/BmpFormat.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/picture/Refusals.h"

namespace imageproc::codecs::bmp {

namespace {

class RleReader {
public:
    RleReader(Bytes data, bool fourBits, const Palette& colours, PixelBuffer& out)
        : data_(data), fourBits_(fourBits), colours_(colours), out_(out) {}

    Refusal read() {
        // What the data skips (deltas, short rows, an early end) keeps the first colour.
        out_.fill(colours_[0]);
        while (y_ < out_.height()) {
            if (!holds(data_, at_, 2)) return endsEarly();
            const unsigned count = data_[at_];
            const unsigned value = data_[at_ + 1];
            at_ += 2;
            Refusal r;
            if (count > 0) {
                r = run(count, value);
            } else if (value == 0) {
                x_ = 0;
                ++y_;
            } else if (value == 1) {
                return {};
            } else if (value == 2) {
                r = delta();
            } else {
                r = literal(value);
            }
            if (!r.empty()) return r;
        }
        return afterLastRow();
    }

private:
    static Refusal pastRow(const char* what) {
        return refusal::damagedData("BMP",
                                    std::string("has an RLE ") + what + " past the end of a row");
    }
    static Refusal pastPicture(const char* what) {
        return refusal::damagedData(
            "BMP", std::string("has an RLE ") + what + " past the end of the picture");
    }

    std::uint32_t* row() { return out_.row(out_.height() - 1 - y_) + x_; }

    // Encoders that compress the padded rows of an uncompressed bitmap (ImageMagick among them)
    // run on into the row's padding, up to four bytes' worth of pixels. Those pixels were never
    // part of the picture and are dropped; a run past the padding is damage.
    int paddedWidth() const {
        const int unit = fourBits_ ? 8 : 4;
        return (out_.width() + unit - 1) / unit * unit;
    }

    // How many of count pixels from the column x_ on lie within the picture.
    unsigned shown(unsigned count) const {
        const int room = out_.width() - x_;
        return room <= 0 ? 0u : std::min(count, static_cast<unsigned>(room));
    }

    Refusal run(unsigned count, unsigned value) {
        if (static_cast<int>(count) > paddedWidth() - x_) return pastRow("run");
        const unsigned n = shown(count);
        if (n > 0) {
            std::uint32_t* dst = row();
            if (fourBits_) {
                const std::uint32_t first = colours_[value >> 4], second = colours_[value & 0x0F];
                for (unsigned i = 0; i < n; ++i)
                    dst[i] = (i & 1) ? second : first;
            } else {
                std::fill_n(dst, n, colours_[value]);
            }
        }
        x_ += static_cast<int>(count);
        return {};
    }

    // Stored pixels, padded to a 16-bit boundary.
    Refusal literal(unsigned count) {
        if (static_cast<int>(count) > paddedWidth() - x_) return pastRow("run");
        const std::size_t bytes = fourBits_ ? (count + 1) / 2 : count;
        if (!holds(data_, at_, bytes + (bytes & 1))) return endsEarly();
        const std::uint8_t* src = data_.data() + at_;
        const unsigned n = shown(count);
        if (n > 0) {
            std::uint32_t* dst = row();
            for (unsigned i = 0; i < n; ++i) {
                const unsigned index = !fourBits_ ? src[i]
                                       : (i & 1)  ? src[i / 2] & 0x0F
                                                  : src[i / 2] >> 4;
                dst[i] = colours_[index];
            }
        }
        at_ += bytes + (bytes & 1);
        x_ += static_cast<int>(count);
        return {};
    }

    Refusal delta() {
        if (!holds(data_, at_, 2)) return endsEarly();
        const int right = data_[at_];
        const int up = data_[at_ + 1];
        at_ += 2;
        if (right > out_.width() - x_) return pastRow("delta");
        if (up > out_.height() - y_) return pastPicture("delta");
        x_ += right;
        y_ += up;
        return {};
    }

    // Every row is done: an end of bitmap, or the end of the data, may follow, nothing else.
    Refusal afterLastRow() const {
        if (!holds(data_, at_, 2)) return {};
        const unsigned count = data_[at_];
        const unsigned value = data_[at_ + 1];
        if (count == 0 && (value == 0 || value == 1)) return {};
        return pastPicture(count == 0 && value == 2 ? "delta" : "run");
    }

    Bytes data_;
    bool fourBits_;
    const Palette& colours_;
    PixelBuffer& out_;
    std::size_t at_ = 0;
    int x_ = 0;
    int y_ = 0;  // rows from the bottom
};

}  // namespace

Refusal readRuns(Bytes data, bool fourBits, const Palette& colours, PixelBuffer& out) {
    return RleReader(data, fourBits, colours, out).read();
}

}  // namespace imageproc::codecs::bmp
