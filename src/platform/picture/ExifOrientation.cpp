#include "platform/picture/ExifOrientation.h"

#include <cstddef>
#include <cstring>

namespace imageproc::codecs {

namespace {

constexpr int kUpright = 1;
constexpr std::int64_t kTiffStart = 6;  // after "Exif\0\0"
// Later EXIF versions may add directories; a chain longer than this is taken as a loop.
constexpr int kMaxDirectories = 10;

// Reads numbers of the block's byte order. A read past the end gives 0, moves to the end and
// marks the reader as failed for good, so a damaged block can only end the search.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t pos() const { return pos_; }
    bool ok() const { return ok_; }
    void setBigEndian(bool big) { big_ = big; }
    // Only called with a position inside the block.
    void seek(std::int64_t to) { pos_ = to; }

    std::uint32_t read(int count) {
        if (!ok_ || size() - pos_ < count) {
            ok_ = false;
            pos_ = size();
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t byte = bytes_[static_cast<std::size_t>(pos_ + i)];
            value |= big_ ? byte << (8 * (count - 1 - i)) : byte << (8 * i);
        }
        pos_ += count;
        return value;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(read(2)); }
    std::uint32_t u32() { return read(4); }

private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t pos_ = 0;
    bool big_ = true;
    bool ok_ = true;
};

// The orientation from one directory's entries; 0 when the directory has none, -1 when its
// orientation entry is malformed.
int orientationInDirectory(Reader& in) {
    for (std::uint16_t entries = in.u16(); entries > 0 && in.ok(); --entries) {
        const std::uint16_t tag = in.u16();
        const std::uint16_t type = in.u16();
        const std::uint32_t count = in.u32();
        const std::uint16_t value = in.u16();  // a SHORT sits in the first half of the field
        in.u16();
        if (tag != 0x0112) continue;
        if (count != 1 || type != 3 || value < 1 || value > 8) return -1;
        return value;  // the first one counts
    }
    return 0;
}

}  // namespace

int exifOrientation(std::span<const std::uint8_t> app1Payloads) {
    Reader in(app1Payloads);
    if (in.size() < kTiffStart || std::memcmp(app1Payloads.data(), "Exif\0\0", 6) != 0) {
        return kUpright;
    }
    in.seek(kTiffStart);
    const std::uint16_t order = in.u16();
    if (order == 0x4949) {
        in.setBigEndian(false);
    } else if (order != 0x4D4D) {
        return kUpright;
    }
    if (in.u16() != 0x2A) return kUpright;
    std::uint32_t offset = in.u32();
    for (int n = 0; n < kMaxDirectories; ++n) {
        // Directories only ever lie ahead: going back could loop.
        const std::int64_t target = kTiffStart + offset;
        if (!in.ok() || target < in.pos() || target >= in.size()) return kUpright;
        in.seek(target);
        const int found = orientationInDirectory(in);
        if (found != 0) return found > 0 ? found : kUpright;
        offset = in.u32();
        if (!in.ok() || offset == 0) return kUpright;
    }
    return kUpright;
}

}  // namespace imageproc::codecs
