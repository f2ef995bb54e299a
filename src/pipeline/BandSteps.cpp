#include "pipeline/BandSteps.h"

#include <algorithm>
#include <cassert>
#include <span>

#include "filters/Colour.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"
#include "platform/Clock.h"
#include "platform/numbers.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::pipeline {

namespace {

// What a work surface holds where no rule wrote: black.
constexpr std::uint32_t kUnwritten = PixelBuffer::kOpaqueBlack;

}  // namespace

BandSteps::BandSteps(const std::vector<Step>& steps, std::int32_t width, std::int32_t height,
                     std::int32_t bandRows, std::shared_ptr<const std::vector<DiscBands>> discs)
    : steps_(steps),
      width_(width),
      height_(height),
      bandRows_(bandRows),
      discs_(std::move(discs)),
      seconds_(steps.size(), 0.0) {
    // Each step starts where the steps before it left the sequence, as one session's commands do.
    Random random;
    for (const Step& step : steps_) {
        halo_ = std::max(halo_, reachOf(step));
        starts_.push_back(random);
        random.advance(drawsOf(step, width, height));
        convolutions_.push_back(step.kind == StepKind::Custom ? std::make_unique<ConvolutionRows>()
                                                              : nullptr);
    }
}

std::shared_ptr<const std::vector<DiscBands>> BandSteps::makeDiscs(const std::vector<Step>& steps,
                                                                   std::int32_t width,
                                                                   std::int32_t height,
                                                                   std::int32_t bandRows,
                                                                   int threads) {
    auto discs = std::make_shared<std::vector<DiscBands>>();
    Random random;
    for (const Step& step : steps) {
        if (step.kind == StepKind::Pixelize)
            discs->emplace_back(width, height, bandRows, random, threads);
        random.advance(drawsOf(step, width, height));
    }
    return discs;
}

// A filter run's rows over the band: the rule's colours in columns and rows inset to size - 1 -
// inset, black in the rest of the interior, the frame left as it was.
template <class Rule>
void BandSteps::paintRun(Rule& rule, std::int32_t inset, std::int32_t first,
                         const gdi::Surface& rows) {
    if (width_ < 3) return;  // no interior column
    const std::int32_t ruleFirst = inset, ruleLast = width_ - 1 - inset;
    const std::int32_t from = std::max(first, 1), to = std::min(first + rows.height, height_ - 1);
    for (std::int32_t y = from; y < to; ++y) {
        std::uint32_t* line = rows.row(y - first);
        const bool ruleRow = y >= inset && y <= height_ - 1 - inset && ruleFirst <= ruleLast;
        if (!ruleRow) {
            std::fill(line + 1, line + width_ - 1, kUnwritten);
            continue;
        }
        std::fill(line + 1, line + ruleFirst, kUnwritten);
        rule.row(y, ruleFirst, ruleLast, std::span(line, static_cast<std::size_t>(width_)));
        std::fill(line + ruleLast + 1, line + width_ - 1, kUnwritten);
    }
}

void BandSteps::paintDiscs(const DiscBands& discs, std::int32_t first, const gdi::Surface& rows,
                           const RecordRows& records) {
    gdi::Dc dc;
    dc.surface = rows;
    dc.valid = true;
    const std::int32_t band = first / bandRows_;
    for (std::size_t i = 0; i < discs.discsIn(band); ++i) {
        const Disc disc = discs.disc(discs.packed(band, i));
        const Rgb16* record = recordUnder(records, disc);
        // A centre outside the view lies beyond the picture, where a fresh store reads black.
        assert((record || numbers::toInt32(disc.centreX) >= width_ ||
                numbers::toInt32(disc.centreY) >= height_) &&
               "the records of every centre in the picture near the band");
        const gdi::COLORREF colour = record ? composeColour(*record) : 0;
        // The band's surface starts at row `first`: the centre moves up with it (exactly, in
        // double precision), so the disc covers the pixels it covers on the whole picture.
        gdi::FilledCircle(dc, disc.centreX, disc.centreY - static_cast<double>(first), disc.radius,
                          colour);
    }
}

void BandSteps::paintStep(std::size_t s, std::int32_t first, const gdi::Surface& rows,
                          const RecordRows& records) {
    const Step& step = steps_[s];
    switch (step.kind) {
        case StepKind::Smooth: {
            SmoothRule rule{records};
            paintRun(rule, 1, first, rows);
            break;
        }
        case StepKind::Sharpen: {
            SharpenRule rule{records};
            paintRun(rule, 1, first, rows);
            break;
        }
        case StepKind::Emboss: {
            EmbossRule rule{records};
            paintRun(rule, 1, first, rows);
            break;
        }
        case StepKind::Solarize: {
            SolarizeRule rule{records};
            paintRun(rule, 1, first, rows);
            break;
        }
        case StepKind::Diffuse: {
            // Two numbers for every pixel of the rows 2 to height - 3 above the band's first.
            Random random = starts_[s];
            const std::int32_t rowsBefore = std::max(0, std::min(first, height_ - 2) - 2);
            if (width_ >= 5) {
                random.advance(2 * static_cast<std::uint64_t>(width_ - 4) *
                               static_cast<std::uint64_t>(rowsBefore));
            }
            DiffuseRule rule{records, random};
            paintRun(rule, 2, first, rows);
            break;
        }
        case StepKind::Custom: {
            RowConvolutionRule rule(step.kernel, step.radius, records, *convolutions_[s]);
            paintRun(rule, step.radius, first, rows);
            break;
        }
        case StepKind::Pixelize: {
            std::size_t nth = 0;
            for (std::size_t i = 0; i < s; ++i)
                nth += steps_[i].kind == StepKind::Pixelize ? 1 : 0;
            paintDiscs((*discs_)[nth], first, rows, records);
            break;
        }
    }
}

void BandSteps::paint(std::int32_t first, const gdi::Surface& rows, const RecordRows& records) {
    assert(first % bandRows_ == 0 && rows.width == width_ && "a band of the picture's rows");
    for (std::size_t s = 0; s < steps_.size(); ++s) {
        const double start = Timer();
        paintStep(s, first, rows, records);
        seconds_[s] += Timer() - start;
    }
}

}  // namespace imageproc::pipeline
