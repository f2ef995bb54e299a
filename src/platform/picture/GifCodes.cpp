// The GIF decoder's check of a frame's LZW codes before giflib decodes them (GifCodes.h).

#include "platform/picture/GifCodes.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/picture/PictureInput.h"

namespace imageproc::codecs::gif {

namespace {

// Bytes read in order from a place in the file on, through a buffer; -1 past the end.
class ByteReader {
public:
    ByteReader(const PictureInput& input, std::int64_t at) : input_(input), at_(at) {}
    int next() {
        if (next_ == end_) {
            const std::int64_t got = input_.read(at_, buffer_);
            if (got <= 0) return -1;
            at_ += got;
            next_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        return buffer_[next_++];
    }

private:
    const PictureInput& input_;
    std::int64_t at_;
    std::array<std::uint8_t, 16 * 1024> buffer_;
    std::size_t next_ = 0, end_ = 0;
};

}  // namespace

bool lzwCodesValid(const PictureInput& input, std::int64_t at, int minCodeSize,
                   std::int64_t pixels) {
    ByteReader data(input, at);
    constexpr int kMaxCodes = 4096;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    std::array<std::uint16_t, kMaxCodes> length{};
    std::fill_n(length.begin(), clear, 1);
    int codeSize = minCodeSize + 1;
    int next = clear + 2;
    int previous = -1;  // none: the first code after a clear
    std::uint32_t bits = 0;
    int bitCount = 0;
    while (pixels > 0) {
        const int blockBytes = data.next();
        if (blockBytes <= 0) break;  // the frame's end, or the file's
        for (int i = 0; i < blockBytes && pixels > 0; ++i) {
            const int byte = data.next();
            if (byte < 0) return true;  // cut short: giflib says so
            bits |= static_cast<std::uint32_t>(byte) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize && pixels > 0) {
                const int code = static_cast<int>(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minCodeSize + 1;
                    next = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == end) return true;  // giflib reports the pixels it lacks
                if (previous < 0) {
                    if (code > clear) return false;
                    pixels -= 1;
                    previous = code;
                    continue;
                }
                if (code > next) return false;
                const int produced = code == next ? length[previous] + 1 : length[code];
                pixels -= produced;
                if (next < kMaxCodes) {
                    length[next] = static_cast<std::uint16_t>(length[previous] + 1);
                    ++next;
                    if (next == 1 << codeSize && codeSize < 12) ++codeSize;
                }
                previous = code;
            }
        }
    }
    return true;  // cut short: giflib says so
}

}  // namespace imageproc::codecs::gif
