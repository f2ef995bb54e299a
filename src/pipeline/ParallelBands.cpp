#include "pipeline/ParallelBands.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "filters/Colour.h"
#include "pipeline/BandSteps.h"
#include "pipeline/RowsInMemory.h"

namespace imageproc::pipeline {

namespace {

// One band in flight: the decoded rows from `halo` rows above it to `halo` rows below it (fewer
// at the picture's edges). Its own rows are painted in place once their records are made.
struct BandJob {
    std::int32_t band = 0;
    std::int32_t first = 0;      // the band's first row
    std::int32_t rows = 0;       // the band's rows
    std::int32_t inputFrom = 0;  // the picture's row that pixels' first row holds
    std::int32_t inputRows = 0;  // rows pixels holds
    std::vector<std::uint32_t> pixels;

    std::uint32_t* row(std::int32_t y, std::int32_t width) {
        return pixels.data() + static_cast<std::size_t>(y - inputFrom) * width;
    }
};

// The rows the band before decoded around its end, which the next band reads again.
struct Carry {
    std::vector<std::uint32_t> pixels;
    std::int32_t from = 0;  // the picture's row that pixels' first row holds
    std::int32_t end = 0;   // one past the last
};

class Flow {
public:
    Flow(codecs::RowDecoder& in, codecs::RowEncoder& out, const std::vector<Step>& steps,
         std::int32_t bandRows, const PipelineOptions& options);
    PipelineResult run();

private:
    std::unique_ptr<BandJob> freeJob();
    bool decodeBand(std::int32_t band, BandJob& job, Carry& carry);
    void paintBands();
    void encodeBands();
    void stop(std::exception_ptr failure = nullptr);

    codecs::RowDecoder& in_;
    codecs::RowEncoder& out_;
    // Where the rows lie in memory: each painter reads its band's rows, or writes its results.
    const RowsReadAnywhere* readAnywhere_;
    RowsWrittenAnywhere* writeAnywhere_;
    // Whether the bands go through the encoding thread in order: unless their painters write them
    // and nobody counts the rows done.
    bool inOrder_ = true;
    const std::vector<Step>& steps_;
    const PipelineOptions& options_;
    const std::int32_t width_, height_, bandRows_, bands_;
    std::shared_ptr<const std::vector<DiscBands>> discs_;
    std::int32_t halo_ = 0;

    // One condition for each kind of waiter, so that a change wakes only a thread it concerns:
    // the decoder waits for a spare job, the painters for a decoded band, the encoder for its
    // next band painted. A stop wakes all three.
    std::mutex mutex_;
    std::condition_variable spareReady_;
    std::condition_variable decodedReady_;
    std::condition_variable paintedReady_;
    std::deque<std::unique_ptr<BandJob>> decoded_;              // waiting for a painter
    std::map<std::int32_t, std::unique_ptr<BandJob>> painted_;  // waiting for the encoder
    std::vector<std::unique_ptr<BandJob>> spare_;
    std::size_t made_ = 0;  // jobs made so far, at most maxJobs_
    std::size_t maxJobs_;
    std::int32_t encoding_ = 0;  // the band the encoder waits for
    bool decodingDone_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
    PipelineResult result_;
    std::vector<double> seconds_;
};

Flow::Flow(codecs::RowDecoder& in, codecs::RowEncoder& out, const std::vector<Step>& steps,
           std::int32_t bandRows, const PipelineOptions& options)
    : in_(in),
      out_(out),
      readAnywhere_(dynamic_cast<const RowsReadAnywhere*>(&in)),
      writeAnywhere_(dynamic_cast<RowsWrittenAnywhere*>(&out)),
      steps_(steps),
      options_(options),
      width_(in.width()),
      height_(in.height()),
      bandRows_(bandRows),
      bands_((in.height() + bandRows - 1) / bandRows),
      discs_(BandSteps::makeDiscs(steps, in.width(), in.height(), bandRows, options.threads)),
      maxJobs_(static_cast<std::size_t>(options.threads) + 2),
      seconds_(steps.size(), 0.0) {
    for (const Step& step : steps)
        halo_ = std::max(halo_, reachOf(step));
    inOrder_ = !writeAnywhere_ || options.rowsDone;
}

void Flow::stop(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    if (failure && !failure_) failure_ = failure;
    spareReady_.notify_all();
    decodedReady_.notify_all();
    paintedReady_.notify_all();
}

std::unique_ptr<BandJob> Flow::freeJob() {
    std::unique_lock lock(mutex_);
    spareReady_.wait(lock, [&] { return stopped_ || !spare_.empty() || made_ < maxJobs_; });
    if (stopped_) return nullptr;
    if (!spare_.empty()) {
        std::unique_ptr<BandJob> job = std::move(spare_.back());
        spare_.pop_back();
        return job;
    }
    ++made_;
    lock.unlock();
    auto job = std::make_unique<BandJob>();
    job->pixels.resize(static_cast<std::size_t>(width_) * (bandRows_ + 2 * halo_));
    return job;
}

// The band's rows from the carry and the decoder; then keeps the rows the next band reads again
// in the carry. Bands are at least 2 x halo rows, so the rows carried over start at or after the
// carry's first.
bool Flow::decodeBand(std::int32_t band, BandJob& job, Carry& carry) {
    job.band = band;
    job.first = band * bandRows_;
    job.rows = std::min(bandRows_, height_ - job.first);
    job.inputFrom = std::max(0, job.first - halo_);
    const std::int32_t inputEnd = std::min(height_, job.first + job.rows + halo_);
    job.inputRows = inputEnd - job.inputFrom;
    if (readAnywhere_) return true;  // the painter reads them
    const std::size_t rowBytes = sizeof(std::uint32_t) * static_cast<std::size_t>(width_);
    const std::int32_t carried = std::max(0, carry.end - job.inputFrom);
    if (carried > 0) {
        std::memcpy(
            job.pixels.data(),
            carry.pixels.data() + static_cast<std::size_t>(job.inputFrom - carry.from) * width_,
            rowBytes * carried);
    }
    if (job.inputRows > carried) {
        result_.read =
            in_.readRows(job.row(job.inputFrom + carried, width_), width_, job.inputRows - carried);
        if (!result_.read.decoded()) return false;
    }
    carry.from = std::max(job.inputFrom, inputEnd - 2 * halo_);
    carry.end = inputEnd;
    if (carry.end > carry.from)
        std::memcpy(carry.pixels.data(), job.row(carry.from, width_),
                    rowBytes * (carry.end - carry.from));
    return true;
}

void Flow::paintBands() {
    try {
        BandSteps painter(steps_, width_, height_, bandRows_, discs_);
        const std::ptrdiff_t stride = width_ + kRecordPadding;
        std::vector<Rgb16> records(static_cast<std::size_t>(stride) * (bandRows_ + 2 * halo_));
        for (;;) {
            std::unique_ptr<BandJob> job;
            {
                std::unique_lock lock(mutex_);
                decodedReady_.wait(lock,
                                   [&] { return stopped_ || decodingDone_ || !decoded_.empty(); });
                if (stopped_ || decoded_.empty()) break;
                job = std::move(decoded_.front());
                decoded_.pop_front();
            }
            if (readAnywhere_)
                readAnywhere_->readRowsAt(job->inputFrom, job->pixels.data(), width_,
                                          job->inputRows);
            for (std::int32_t i = 0; i < job->inputRows; ++i) {
                channelsOfRow(
                    std::span(job->pixels.data() + static_cast<std::size_t>(i) * width_,
                              static_cast<std::size_t>(width_)),
                    std::span(records.data() + i * stride, static_cast<std::size_t>(width_)));
            }
            gdi::Surface rows;
            rows.bits = reinterpret_cast<std::uint8_t*>(job->row(job->first, width_));
            rows.width = width_;
            rows.height = job->rows;
            rows.stride = static_cast<std::ptrdiff_t>(sizeof(std::uint32_t)) * width_;
            painter.paint(job->first, rows,
                          RecordRows(records.data(), stride, job->inputFrom,
                                     job->inputFrom + job->inputRows - 1, width_, kChannelMost));
            if (writeAnywhere_)
                writeAnywhere_->writeRowsAt(job->first, job->row(job->first, width_), width_,
                                            job->rows);
            const std::lock_guard lock(mutex_);
            if (!inOrder_) {  // nothing waits for the bands before it
                spare_.push_back(std::move(job));
                spareReady_.notify_one();
                continue;
            }
            const bool next = job->band == encoding_;
            painted_.emplace(job->band, std::move(job));
            if (next) paintedReady_.notify_one();
        }
        const std::lock_guard lock(mutex_);
        for (std::size_t s = 0; s < seconds_.size(); ++s)
            seconds_[s] += painter.seconds()[s];
    } catch (...) {
        stop(std::current_exception());
    }
}

void Flow::encodeBands() {
    try {
        for (std::int32_t band = 0; band < bands_; ++band) {
            std::unique_ptr<BandJob> job;
            {
                std::unique_lock lock(mutex_);
                encoding_ = band;
                paintedReady_.wait(lock, [&] { return stopped_ || painted_.count(band) > 0; });
                if (stopped_) return;
                job = std::move(painted_.at(band));
                painted_.erase(band);
            }
            // Written by its painter, or here, in order.
            const codecs::RowWriteResult written =
                writeAnywhere_ ? codecs::RowWriteResult{}
                               : out_.writeRows(job->row(job->first, width_), width_, job->rows);
            if (options_.rowsDone) options_.rowsDone(job->first + job->rows);
            const std::lock_guard lock(mutex_);
            spare_.push_back(std::move(job));
            spareReady_.notify_one();
            if (!written.ok()) {
                result_.written = written;
                stopped_ = true;
                return;
            }
        }
    } catch (...) {
        stop(std::current_exception());
    }
}

PipelineResult Flow::run() {
    std::vector<std::thread> painters;
    std::thread encoder;
    try {
        for (int t = 0; t < options_.threads; ++t)
            painters.emplace_back([this] { paintBands(); });
        if (inOrder_) encoder = std::thread([this] { encodeBands(); });
        Carry carry;
        carry.pixels.resize(static_cast<std::size_t>(width_) * 2 * halo_);
        for (std::int32_t band = 0; band < bands_; ++band) {
            std::unique_ptr<BandJob> job = freeJob();
            if (!job) break;
            if (!decodeBand(band, *job, carry)) {
                stop();
                break;
            }
            const std::lock_guard lock(mutex_);
            decoded_.push_back(std::move(job));
            decodedReady_.notify_one();
        }
    } catch (...) {
        stop(std::current_exception());
    }
    {
        const std::lock_guard lock(mutex_);
        decodingDone_ = true;
        decodedReady_.notify_all();
    }
    if (encoder.joinable()) {
        encoder.join();
        stop();  // the painters end once the encoder has every band, or nothing more comes
    }
    for (std::thread& painter : painters)
        painter.join();
    if (failure_) std::rethrow_exception(failure_);
    if (result_.ok()) result_.read = in_.finish();
    if (result_.ok()) result_.written = out_.finish();
    result_.seconds = seconds_;
    return result_;
}

}  // namespace

PipelineResult runPlanInParallel(codecs::RowDecoder& in, codecs::RowEncoder& out,
                                 const std::vector<Step>& steps, std::int32_t bandRows,
                                 const PipelineOptions& options) {
    return Flow(in, out, steps, bandRows, options).run();
}

}  // namespace imageproc::pipeline
