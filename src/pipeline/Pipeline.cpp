#include "pipeline/Pipeline.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "filters/Colour.h"
#include "pipeline/BandSteps.h"
#include "pipeline/ParallelBands.h"
#include "platform/picture/LargeMemory.h"

namespace imageproc::pipeline {

namespace {

// The window's memory, which a thread keeps from one picture to the next, as a batch's worker
// kept its picture's memory: taken once, at the largest size asked for, zeroed when it is taken
// (the padding of a record row is only ever loaded past, never used), and given back after a
// picture that needed more than kKept. A block of a megabyte or more takes a whole huge page
// (large_memory), touched with one page fault instead of hundreds: an 800 x 800 picture's window
// is about 1.4 MB.
//
// Plain data in thread-local storage, with no destructor: a thread_local object with one has it
// registered at its first use, which takes memory, and the C library ends the process when that
// memory cannot be had. The block is given back at the thread's exit through a key of the thread
// library instead, set when the thread first takes a block, where a failure is thrown as any
// other failed allocation is. The process's first thread keeps its block to the process's end.
class Kept {
public:
    void* take(std::size_t bytes) {
        if (bytes > capacity_) {
            give();
            holdUntilThreadExit();
            const std::size_t room = bytes >= kHuge / 2 ? std::max(bytes, kHuge) : bytes;
            block_ = large_memory::allocate(room);
            if (!block_) throw std::bad_alloc();
            std::memset(block_, 0, room);
            capacity_ = room;
        }
        return block_;
    }
    void trim() {
        if (capacity_ > kKept) give();
    }

private:
    void give() {
        large_memory::release(block_, capacity_);
        block_ = nullptr;
        capacity_ = 0;
    }
    static void giveAtExit(void* kept) { static_cast<Kept*>(kept)->give(); }
    static pthread_key_t exitKey() {
        static const pthread_key_t key = [] {
            pthread_key_t made{};
            if (::pthread_key_create(&made, giveAtExit) != 0) throw std::bad_alloc();
            return made;
        }();
        return key;
    }
    // The key's value is cleared before it is called, so it is set again after every exit call.
    void holdUntilThreadExit() {
        const pthread_key_t key = exitKey();
        if (::pthread_getspecific(key) == this) return;
        if (::pthread_setspecific(key, this) != 0) throw std::bad_alloc();
    }

    static constexpr std::size_t kHuge = std::size_t{2} << 20;
    static constexpr std::size_t kKept = std::size_t{16} << 20;
    void* block_ = nullptr;
    std::size_t capacity_ = 0;
};
static_assert(std::is_trivially_destructible_v<Kept>);

constinit thread_local Kept kept;

// The rows of a picture around the band being painted: its decoded pixels from the band's first
// row on, and their records from `halo` rows above it. Both slide down the picture band by band;
// the rows that the next band needs again are moved to the front.
class Window {
public:
    // No more rows than the picture has: a very wide picture of a row or two holds those only.
    Window(std::int32_t width, std::int32_t height, std::int32_t bandRows, std::int32_t halo)
        : width_(width), stride_(width + kRecordPadding) {
        // The records first, so that every row of them lies on Rgb16's alignment.
        const std::size_t records = sizeof(Rgb16) * static_cast<std::size_t>(stride_) *
                                    static_cast<std::size_t>(std::min(height, bandRows + 2 * halo));
        const std::size_t recordsRounded = (records + 63) / 64 * 64;
        const std::size_t pixels = sizeof(std::uint32_t) * static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(std::min(height, bandRows + halo));
        auto* block = static_cast<unsigned char*>(kept.take(recordsRounded + pixels));
        records_ = reinterpret_cast<Rgb16*>(block);
        pixels_ = reinterpret_cast<std::uint32_t*>(block + recordsRounded);
    }
    ~Window() { kept.trim(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::uint32_t* pixelRow(std::int32_t i) {
        return pixels_ + static_cast<std::size_t>(i) * static_cast<std::size_t>(width_);
    }
    Rgb16* recordRow(std::int32_t i) {
        return records_ + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride_);
    }
    std::ptrdiff_t stride() const { return stride_; }

    // Moves `count` pixel rows from row `from` to the front, and likewise records.
    void keepPixels(std::int32_t from, std::int32_t count) {
        if (count > 0 && from > 0)
            std::memmove(pixelRow(0), pixelRow(from), sizeof(std::uint32_t) * width_ * count);
    }
    void keepRecords(std::int32_t from, std::int32_t count) {
        if (count > 0 && from > 0)
            std::memmove(recordRow(0), recordRow(from), sizeof(Rgb16) * stride_ * count);
    }

private:
    std::int32_t width_;
    std::int32_t stride_;
    std::uint32_t* pixels_ = nullptr;
    Rgb16* records_ = nullptr;
};

}  // namespace

std::int32_t bandRowsFor(std::int32_t width, int threads) {
    constexpr std::int32_t kBandPixels = 1 << 17;
    return std::clamp(kBandPixels / std::max(width, 1), threads > 1 ? 8 : 1, 256);
}

namespace {

// What the bands in flight of a picture made on several threads may hold at most, their pixels
// and records: a picture so wide that a few of its bands pass it is made on fewer threads, or on
// the calling thread alone, a band at a time.
constexpr std::int64_t kBandsInFlightBytes = std::int64_t{96} << 20;

// The fewest rows a band of a plan with Pixelize has (Discs.h).
constexpr std::int32_t kDiscBandRows = 64;

// Bytes a band in flight holds a pixel of its rows: the pixel, and its record in a painter's.
constexpr std::int64_t kBytesAPixel = sizeof(std::uint32_t) + sizeof(Rgb16);

}  // namespace

PipelineResult runPlan(codecs::RowDecoder& in, codecs::RowEncoder& out,
                       const std::vector<Step>& steps, const PipelineOptions& options) {
    const std::int32_t width = in.width(), height = in.height();
    std::int32_t bandRows =
        options.bandRows > 0 ? options.bandRows : bandRowsFor(width, options.threads);
    // Pixelize's discs are kept with every band they cover: in bands of 64 rows, few twice.
    const bool discs = std::any_of(steps.begin(), steps.end(),
                                   [](const Step& s) { return s.kind == StepKind::Pixelize; });
    if (discs && options.bandRows <= 0) bandRows = std::max(bandRows, kDiscBandRows);
    if (options.threads > 1) {
        // A band reads the rows of the bands beside it: at least twice the halo.
        std::int32_t halo = 0;
        for (const Step& step : steps)
            halo = std::max(halo, reachOf(step));
        const std::int32_t rows = std::max(bandRows, 2 * halo);
        const std::int64_t bandBytes = std::int64_t{rows + 2 * halo} * width * kBytesAPixel;
        PipelineOptions parallel = options;
        // The painters' bands and two more in flight (ParallelBands.cpp).
        parallel.threads = static_cast<int>(
            std::min<std::int64_t>(options.threads, kBandsInFlightBytes / bandBytes - 2));
        if (parallel.threads > 1) return runPlanInParallel(in, out, steps, rows, parallel);
        if (options.bandRows <= 0)
            bandRows = std::max(bandRowsFor(width, 1), discs ? kDiscBandRows : 1);
    }
    BandSteps painter(steps, width, height, bandRows,
                      BandSteps::makeDiscs(steps, width, height, bandRows, options.threads));
    const std::int32_t halo = painter.halo();
    Window window(width, height, bandRows, halo);
    PipelineResult result;

    std::int32_t decoded = 0;      // rows decoded so far
    std::int32_t recordsFrom = 0;  // the picture's row that the window's first record row holds
    for (std::int32_t first = 0; first < height && result.ok(); first += bandRows) {
        const std::int32_t end = std::min(height, first + bandRows);
        const std::int32_t needed = std::min(height, end + halo);
        if (needed > decoded) {
            result.read = in.readRows(window.pixelRow(decoded - first), width, needed - decoded);
            if (!result.read.decoded()) break;
            for (std::int32_t y = decoded; y < needed; ++y) {
                channelsOfRow(
                    std::span(window.pixelRow(y - first), static_cast<std::size_t>(width)),
                    std::span(window.recordRow(y - recordsFrom), static_cast<std::size_t>(width)));
            }
            decoded = needed;
        }
        gdi::Surface rows;
        rows.bits = reinterpret_cast<std::uint8_t*>(window.pixelRow(0));
        rows.width = width;
        rows.height = end - first;
        rows.stride = static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)) * width;
        painter.paint(first, rows,
                      RecordRows(window.recordRow(0), window.stride(), recordsFrom, needed - 1,
                                 width, kChannelMost));
        result.written = out.writeRows(window.pixelRow(0), width, end - first);
        if (options.rowsDone) options.rowsDone(end);

        // The next band's pixels start at its first row; its records `halo` rows above it.
        window.keepPixels(end - first, decoded - end);
        const std::int32_t nextFrom = std::max(0, end - halo);
        window.keepRecords(nextFrom - recordsFrom, decoded - nextFrom);
        recordsFrom = nextFrom;
    }
    if (result.ok()) result.read = in.finish();
    if (result.ok()) result.written = out.finish();
    result.seconds = painter.seconds();
    return result;
}

}  // namespace imageproc::pipeline
