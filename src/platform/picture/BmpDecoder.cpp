// The BMP reader: the headers, then the palette and the rows, stored as they are (read each at
// its own place in the file, bottom-up or top-down) or run-length encoded (decoded whole).
// BmpFormat.h names the parts.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "platform/picture/BmpFormat.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PictureRows.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::codecs {

namespace {

using namespace bmp;

// The most stored bytes read at once, past one row.
constexpr std::int64_t kReadBytes = 256 << 10;

// Falls back to EIO because a failed read need not set errno. The callers zero errno just before
// each read, so an older error can't be reported as this one's reason.
DecodeResult readFailure() {
    return DecodeResult::failed(std::strerror(errno != 0 ? errno : EIO));
}

// Stored rows are read in batches as they are asked for, while run-length pictures take the
// whole-picture path of WholeRows through decodeWhole. open() must succeed first, since it fills
// the header, layout, palette and row size that the other methods use.
class BmpRowDecoder final : public WholeRows {
public:
    explicit BmpRowDecoder(const PictureInput& input) : input_(input) {}

    DecodeResult open(const DecodeLimits& limits) {
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::int64_t>(input_.size(), kHeadBytes)));
        errno = 0;
        const std::int64_t got = input_.read(0, head);
        if (got < 0) return readFailure();
        // A short read trims the buffer, so the parsers see only bytes that came from the file.
        head.resize(static_cast<std::size_t>(got));
        if (Refusal r = readHeaders(head, header_); !r.empty())
            return DecodeResult::failed(std::move(r));
        // The announced size is held against the limits before the layout, the palette or any row
        // is looked at.
        if (DecodeResult size = checkAnnouncedSize(header_.width, header_.height, limits);
            !size.decoded())
            return size;
        const auto fileBytes = static_cast<std::uint64_t>(input_.size());
        if (Refusal r = readLayout(head, fileBytes, header_, layout_); !r.empty())
            return DecodeResult::failed(std::move(r));
        colours_ = readPalette(head, layout_);
        runs_ = header_.compression == kRle8 || header_.compression == kRle4;
        rowBytes_ = rowBytesOf(header_);
        // A file whose rows are cut off is refused before their memory is taken.
        const std::uint64_t rest = fileBytes - layout_.pixelsAt;
        // Dividing avoids the overflow that height times row size could give. With 1000 bytes left
        // and rows of 300, three rows fit, so a height of 4 is refused. Run-length rows have no
        // fixed size and skip this test.
        if (!runs_ && static_cast<std::uint64_t>(header_.height) >
                          rest / static_cast<std::uint64_t>(rowBytes_))
            return DecodeResult::failed(endsEarly());
        setSize(static_cast<int>(header_.width), static_cast<int>(header_.height));
        return DecodeResult::ok();
    }

    DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stride, int count) override {
        if (runs_) return WholeRows::readRows(out, stride, count);
        // next_ is the first row not yet handed out, so a request past the end shrinks to what
        // remains, and at the end reads nothing and succeeds.
        count = std::min(count, height() - next_);
        // Rows of 3000 bytes give 262144 / 3000 = 87 rows a read. A row longer than kReadBytes
        // would give 0, which is raised to 1 so that the loop advances.
        const int most = static_cast<int>(std::max<std::int64_t>(1, kReadBytes / rowBytes_));
        for (int done = 0; done < count;) {
            const int rows = std::min(most, count - done);
            if (DecodeResult r = readStored(next_, rows, out + done * stride, stride); !r.decoded())
                return r;
            // Moves on only after a successful read, so a failed batch is not counted as handed
            // out.
            next_ += rows;
            done += rows;
        }
        return DecodeResult::ok();
    }

    DecodeResult finish() override { return DecodeResult::ok(); }

    // The qualified calls pick a base version directly; an unqualified one would come back here.
    DecodeResult readAll(PixelBuffer& out) override {
        return runs_ ? WholeRows::readAll(out) : PictureRows::readAll(out);
    }

private:
    // Upright rows first to first + count: stored in that order top-down, in the reverse one
    // bottom-up, and either way next to each other in the file.
    DecodeResult readStored(int first, int count, std::uint32_t* out, std::ptrdiff_t stride) {
        // Bottom-up with height 10, first 0 and count 4, the batch is stored rows 6 to 9. Row 0 of
        // the output is then the last of them, index 3 in the buffer.
        const std::int64_t firstStored = header_.topDown ? first : height() - first - count;
        const auto bytes = static_cast<std::size_t>(rowBytes_ * count);
        try {
            stored_.resize(bytes);
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        errno = 0;
        const std::int64_t at =
            static_cast<std::int64_t>(layout_.pixelsAt) + firstStored * rowBytes_;
        const std::int64_t got = input_.read(at, stored_);
        if (got < 0) return readFailure();
        // The file shrank since its size was taken.
        if (static_cast<std::size_t>(got) < bytes) return DecodeResult::failed(endsEarly());
        for (int i = 0; i < count; ++i) {
            const int storedRow = header_.topDown ? i : count - 1 - i;
            readRow(stored_.data() + storedRow * rowBytes_, header_, colours_, out + i * stride);
        }
        return DecodeResult::ok();
    }

    DecodeResult decodeWhole(PixelBuffer& out) override {
        std::vector<std::uint8_t> data;
        try {
            data.resize(static_cast<std::size_t>(input_.size()) - layout_.pixelsAt);
        } catch (const std::bad_alloc&) {
            return outOfMemory();
        }
        errno = 0;
        const std::int64_t got = input_.read(static_cast<std::int64_t>(layout_.pixelsAt), data);
        if (got < 0) return readFailure();
        // Unlike in readStored, a short read is no error by itself: readRuns gets the bytes that
        // came and decides whether to refuse them.
        data.resize(static_cast<std::size_t>(got));
        if (!out.resize(width(), height())) return outOfMemory();
        Refusal refusal = readRuns(data, header_.compression == kRle4, colours_, out);
        if (!refusal.empty()) return DecodeResult::failed(std::move(refusal));
        return DecodeResult::ok();
    }

    // Held by reference, so the input must outlive this decoder.
    const PictureInput& input_;
    Header header_;
    Layout layout_;
    Palette colours_{};
    bool runs_ = false;
    std::int64_t rowBytes_ = 0;
    int next_ = 0;
    std::vector<std::uint8_t> stored_;  // the stored rows read at once
};

}  // namespace

OpenedPictureRows openBmpRows(const PictureInput& input, const DecodeLimits& limits) {
    return openedBy(std::make_unique<BmpRowDecoder>(input), limits);
}

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                       PixelBuffer& out) {
    // The temporary MemoryInput lives until the end of this full expression, so opening and
    // reading have to stay in one statement.
    return readWhole(openBmpRows(MemoryInput(bytes), limits), out);
}

}  // namespace imageproc::codecs
