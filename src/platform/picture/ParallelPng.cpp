#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/NotEnoughMemory.h"
#include "platform/picture/PngFilters.h"
#include "platform/picture/RowEncoders.h"

// A PNG whose image data is made in bands of rows, each filtered and deflated on a thread of its
// own as a raw deflate stream that ends on a byte boundary (a full flush; the last band
// finishes the stream). Joined in order behind one zlib header, with the Adler-32 of the whole
// put together from the bands', they are one zlib stream, in one IDAT chunk a band. A band's
// filters look at its own rows and the row just above its first, as PNG's filters do.

namespace imageproc::codecs {

namespace {

// About this many filtered bytes a band: the band's height depends on the width alone.
constexpr std::size_t kBandBytes = 256 * 1024;

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window at the default level, as zlib itself heads such a stream.
constexpr unsigned char kZlibHeader[] = {0x78, 0x9C};

void putBigEndian(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

struct Band {
    int rows = 0;
    bool first = false;
    bool last = false;
    std::vector<unsigned char> rgb;  // the row above the band (zeros for the first), then its rows
    std::vector<unsigned char> deflated;
    uLong adler = 0;        // of the filtered bytes
    std::size_t bytes = 0;  // filtered bytes
    int error = 0;          // ENOMEM, or EIO where zlib failed
    bool done = false;
};

// Filters and deflates the band.
void compress(Band& band, std::size_t rowBytes) {
    try {
        std::vector<unsigned char> filtered(static_cast<std::size_t>(band.rows) * (rowBytes + 1));
        std::vector<unsigned char> scratch(rowBytes);
        for (int r = 0; r < band.rows; ++r) {
            const unsigned char* above = band.rgb.data() + static_cast<std::size_t>(r) * rowBytes;
            pngfilter::filterRow(above + rowBytes, above, rowBytes,
                                 filtered.data() + static_cast<std::size_t>(r) * (rowBytes + 1),
                                 scratch.data());
        }
        band.bytes = filtered.size();
        band.adler =
            adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(band.bytes));
        z_stream z{};
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) {
            band.error = ENOMEM;
            return;
        }
        band.deflated.resize(deflateBound(&z, band.bytes) + 16);
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(band.bytes);
        z.next_out = band.deflated.data();
        z.avail_out = static_cast<uInt>(band.deflated.size());
        const int status = deflate(&z, band.last ? Z_FINISH : Z_FULL_FLUSH);
        const bool whole = band.last ? status == Z_STREAM_END : status == Z_OK && z.avail_out > 0;
        band.deflated.resize(band.deflated.size() - z.avail_out);
        deflateEnd(&z);
        if (!whole) band.error = EIO;
    } catch (const std::bad_alloc&) {
        band.error = ENOMEM;
    }
}

class ParallelPngEncoder final : public RowEncoder {
public:
    ParallelPngEncoder(ByteSink& sink, int width, int height)
        : sink_(sink),
          width_(width),
          height_(height),
          rowBytes_(static_cast<std::size_t>(width) * 3),
          bandRows_(static_cast<int>(std::clamp<std::size_t>(kBandBytes / (rowBytes_ + 1), 1,
                                                             static_cast<std::size_t>(height)))) {}

    ~ParallelPngEncoder() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    RowWriteResult start(int threads) {
        for (int i = 0; i < threads && threads > 1; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer threads, or none: the bands are made here
            }
        }
        unsigned char header[13];
        putBigEndian(header, static_cast<std::uint32_t>(width_));
        putBigEndian(header + 4, static_cast<std::uint32_t>(height_));
        const unsigned char rest[] = {8, 2, 0, 0, 0};  // 8-bit RGB, deflate, no interlace
        std::memcpy(header + 8, rest, sizeof rest);
        if (const int error = sink_.put(kSignature, sizeof kSignature)) return sinkFailure(error);
        return chunk("IHDR", {{header, sizeof header}});
    }

    RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stridePixels,
                             int count) override {
        if (!failure_.ok()) return failure_;
        if (count < 0 || count > height_ - next_) return {"more rows than the picture has", 0};
        try {
            for (int i = 0; i < count; ++i) {
                if (!filling_) begin();
                const int r = next_++ - firstRow_;
                rgbRow(rows + i * stridePixels, width_,
                       filling_->rgb.data() + static_cast<std::size_t>(r + 1) * rowBytes_);
                if (r + 1 == filling_->rows && !submit()) return failure_;
            }
        } catch (const std::bad_alloc&) {
            failure_ = {std::string(kNotEnoughMemory), ENOMEM};
        }
        return failure_;
    }

    RowWriteResult finish() override {
        if (!failure_.ok()) return failure_;
        if (next_ != height_) return {"fewer rows than the picture has", 0};
        while (!inFlight_.empty())
            if (!emitOldest()) return failure_;
        failure_ = chunk("IEND", {});
        return failure_;
    }

private:
    struct Piece {
        const unsigned char* data;
        std::size_t size;
    };

    RowWriteResult chunk(const char* type, std::initializer_list<Piece> pieces) {
        std::size_t length = 0;
        for (const Piece& piece : pieces)
            length += piece.size;
        unsigned char head[8];
        putBigEndian(head, static_cast<std::uint32_t>(length));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
        int error = sink_.put(head, sizeof head);
        for (const Piece& piece : pieces) {
            crc = crc32(crc, piece.data, static_cast<uInt>(piece.size));
            if (error == 0) error = sink_.put(piece.data, piece.size);
        }
        unsigned char tail[4];
        putBigEndian(tail, static_cast<std::uint32_t>(crc));
        if (error == 0) error = sink_.put(tail, sizeof tail);
        return error == 0 ? RowWriteResult{} : sinkFailure(error);
    }

    // A new band from the next row, with the row above it.
    void begin() {
        auto band = std::make_unique<Band>();
        band->rows = std::min(bandRows_, height_ - next_);
        band->first = next_ == 0;
        band->last = next_ + band->rows == height_;
        band->rgb.resize(static_cast<std::size_t>(band->rows + 1) * rowBytes_);
        if (!band->first) std::memcpy(band->rgb.data(), lastRow_.data(), rowBytes_);
        firstRow_ = next_;
        filling_ = std::move(band);
    }

    // The band full: made on a worker (or here, without one), and the oldest ones written
    // while too many wait.
    bool submit() {
        lastRow_.assign(filling_->rgb.end() - static_cast<std::ptrdiff_t>(rowBytes_),
                        filling_->rgb.end());
        Band* band = filling_.get();
        {
            const std::lock_guard lock(mutex_);
            inFlight_.push_back(std::move(filling_));
            if (!workers_.empty()) waiting_.push_back(band);
        }
        if (workers_.empty()) {
            compress(*band, rowBytes_);
            band->done = true;
        }
        work_.notify_one();
        while (inFlight_.size() > 2 * workers_.size())
            if (!emitOldest()) return false;
        return true;
    }

    bool emitOldest() {
        std::unique_ptr<Band> band;
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return inFlight_.front()->done; });
            band = std::move(inFlight_.front());
            inFlight_.pop_front();
        }
        if (band->error != 0) {
            failure_ = band->error == ENOMEM ? sinkFailure(ENOMEM)
                                             : RowWriteResult{"cannot make the PNG data", 0};
            return false;
        }
        adler_ = adler32_combine(adler_, band->adler, static_cast<z_off_t>(band->bytes));
        unsigned char adler[4];
        putBigEndian(adler, static_cast<std::uint32_t>(adler_));
        failure_ = chunk("IDAT", {{kZlibHeader, band->first ? sizeof kZlibHeader : 0},
                                  {band->deflated.data(), band->deflated.size()},
                                  {adler, band->last ? sizeof adler : 0}});
        return failure_.ok();
    }

    void work() {
        for (;;) {
            Band* band = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
                if (stopping_) return;
                band = waiting_.front();
                waiting_.pop_front();
            }
            compress(*band, rowBytes_);
            {
                const std::lock_guard lock(mutex_);
                band->done = true;
            }
            done_.notify_all();
        }
    }

    ByteSink& sink_;
    int width_;
    int height_;
    std::size_t rowBytes_;
    int bandRows_;
    int next_ = 0;      // the next row handed over
    int firstRow_ = 0;  // the filling band's first row
    std::unique_ptr<Band> filling_;
    std::vector<unsigned char> lastRow_;  // the last row of the band before
    uLong adler_ = adler32(0, nullptr, 0);
    RowWriteResult failure_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<Band>> inFlight_;  // in the file's order
    std::deque<Band*> waiting_;                   // for a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<RowEncoder> makeParallelPngRowEncoder(ByteSink& sink, int width, int height,
                                                      int threads, RowWriteResult& failure) {
    try {
        auto encoder = std::make_unique<ParallelPngEncoder>(sink, width, height);
        failure = encoder->start(threads);
        if (!failure.ok()) return nullptr;
        return encoder;
    } catch (const std::bad_alloc&) {
        failure = {std::string(kNotEnoughMemory), ENOMEM};
        return nullptr;
    }
}

}  // namespace imageproc::codecs
