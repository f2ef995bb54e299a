#include "platform/PictureStructure.h"

#include <QIODevice>
#include <cstdint>
#include <cstdlib>

namespace imageproc::picture_structure {

namespace {

// Reads a device front to back in blocks, so a scan over a large file costs little.
class ByteStream {
public:
    explicit ByteStream(QIODevice& device) : device_(device) {}

    // The next byte, or -1 at the end.
    int next() {
        if (pos_ == size_ && !refill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }

    // Skips n bytes; false when the data ends first.
    bool skip(std::int64_t n) {
        while (n > 0) {
            if (pos_ == size_ && !refill()) return false;
            const std::int64_t step = std::min<std::int64_t>(n, size_ - pos_);
            pos_ += static_cast<int>(step);
            n -= step;
        }
        return true;
    }

private:
    bool refill() {
        const qint64 got = device_.read(buffer_, sizeof buffer_);
        pos_ = 0;
        size_ = got > 0 ? static_cast<int>(got) : 0;
        return size_ > 0;
    }

    QIODevice& device_;
    char buffer_[64 * 1024];
    int pos_ = 0;
    int size_ = 0;
};

std::uint32_t le(const QByteArray& b, int at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(b[at + i]);
    return value;
}

struct BitmapHeader {
    std::int64_t width = 0, height = 0;  // height without its sign
    std::uint32_t dataOffset = 0, bitsPerPixel = 0, compression = 0;
};

bool readBitmapHeader(QIODevice& file, BitmapHeader& h) {
    const QByteArray b = file.peek(34);
    if (b.size() < 26 || !b.startsWith("BM")) return false;
    h.dataOffset = le(b, 10, 4);
    const std::uint32_t infoSize = le(b, 14, 4);
    if (infoSize == 12) {  // the OS/2 core header: 16-bit sizes, no compression
        h.width = le(b, 18, 2);
        h.height = le(b, 20, 2);
        h.bitsPerPixel = le(b, 24, 2);
        return true;
    }
    if (infoSize < 16 || b.size() < 34) return false;
    h.width = static_cast<std::int32_t>(le(b, 18, 4));
    h.height = std::llabs(static_cast<std::int32_t>(le(b, 22, 4)));
    h.bitsPerPixel = le(b, 28, 2);
    h.compression = le(b, 30, 4);
    return true;
}

std::string endsEarly(const char* format) {
    return std::string("The picture file is incomplete: its ") + format + " data ends early";
}

std::string bitmapMissing(QIODevice& file) {
    BitmapHeader h;
    if (!readBitmapHeader(file, h)) return {};
    // Only uncompressed rows have a size known in advance (BI_RGB, BI_BITFIELDS,
    // BI_ALPHABITFIELDS); the header's own image size is not to be trusted.
    const bool rows = h.compression == 0 || h.compression == 3 || h.compression == 6;
    if (!rows || h.width <= 0 || h.bitsPerPixel == 0 || h.bitsPerPixel > 32) return {};
    const std::int64_t rowBytes = (h.width * h.bitsPerPixel + 31) / 32 * 4;
    if (file.size() < h.dataOffset + rowBytes * h.height) return endsEarly("BMP");
    return {};
}

// Skips a chain of GIF data sub-blocks up to its terminator.
bool skipSubBlocks(ByteStream& in) {
    for (;;) {
        const int n = in.next();
        if (n < 0) return false;
        if (n == 0) return true;
        if (!in.skip(n)) return false;
    }
}

std::string gifMissing(ByteStream& in) {
    if (!in.skip(10)) return endsEarly("GIF");  // signature, screen size
    const int flags = in.next();
    if (flags < 0 || !in.skip(2)) return endsEarly("GIF");
    if ((flags & 0x80) && !in.skip(3 << ((flags & 7) + 1))) return endsEarly("GIF");
    for (;;) {
        // The end of the data between two blocks counts as complete: some writers leave out
        // the trailer.
        const int block = in.next();
        if (block < 0 || block == 0x3B) return {};
        if (block == 0x21) {
            if (in.next() < 0 || !skipSubBlocks(in)) return endsEarly("GIF");
        } else if (block == 0x2C) {
            if (!in.skip(8)) return endsEarly("GIF");
            const int imageFlags = in.next();
            if (imageFlags < 0) return endsEarly("GIF");
            if ((imageFlags & 0x80) && !in.skip(3 << ((imageFlags & 7) + 1))) {
                return endsEarly("GIF");
            }
            if (in.next() < 0 || !skipSubBlocks(in)) return endsEarly("GIF");
        } else {
            return {};  // not a block: the reader has already judged what follows
        }
    }
}

// Walks the markers up to the end of the picture. Segments are skipped by their length, so a
// thumbnail inside one does not count; in the scans, 0xFF is followed by 0x00 or a restart
// marker, so the next other marker is found by looking at every 0xFF.
std::string jpegMissing(ByteStream& in) {
    if (!in.skip(2)) return endsEarly("JPEG");
    for (;;) {
        const int b = in.next();
        if (b < 0) return endsEarly("JPEG");
        if (b != 0xFF) continue;
        int marker = in.next();
        while (marker == 0xFF)
            marker = in.next();
        if (marker < 0) return endsEarly("JPEG");
        if (marker == 0xD9) return {};
        const bool standalone =
            marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
        if (standalone) continue;
        const int high = in.next();
        const int low = in.next();
        if (low < 0) return endsEarly("JPEG");
        const int length = (high << 8) | low;
        if (length < 2) return {};  // not a segment: the reader has already judged it
        if (!in.skip(length - 2)) return endsEarly("JPEG");
    }
}

}  // namespace

QSize bitmapSize(QIODevice& file) {
    BitmapHeader h;
    if (!readBitmapHeader(file, h) || h.width <= 0 || h.height <= 0) return {};
    const auto clamp = [](std::int64_t v) {
        return static_cast<int>(std::min<std::int64_t>(v, INT32_MAX));
    };
    return {clamp(h.width), clamp(h.height)};
}

std::string missingData(QIODevice& file) {
    const QByteArray magic = file.peek(4);
    if (magic.startsWith("BM")) return bitmapMissing(file);
    ByteStream in(file);
    if (magic.startsWith("GIF8")) return gifMissing(in);
    if (magic.startsWith("\xFF\xD8\xFF")) return jpegMissing(in);
    return {};
}

}  // namespace imageproc::picture_structure
