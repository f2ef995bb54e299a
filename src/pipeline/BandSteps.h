#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/Custom.h"
#include "filters/RecordRows.h"
#include "pipeline/Discs.h"
#include "pipeline/Plan.h"
#include "platform/Random.h"
#include "platform/gdi.h"

namespace imageproc::pipeline {

// Records a band's record rows hold beyond the picture's last column: Diffuse's vector path loads
// a few bytes past the record it picks, which lies two columns inside the picture at most.
inline constexpr std::int32_t kRecordPadding = 3;

// The largest channel of a band's records, which are the split of decoded pixels: a byte.
inline constexpr std::int32_t kChannelMost = 255;

// A plan's steps over one band of a picture's rows, with the pixels the menu commands give when
// they run one after the other over the whole picture in a session of its own:
// - a filter run paints the interior (all but the one-pixel frame): its rule's colours where it
//   writes, black elsewhere, as its work surface's copy-back leaves it;
// - Diffuse draws each pixel's two numbers where the whole run would, and Pixelize's discs are
//   those the whole command would paint, in the same order;
// - every record beyond the picture reads as black, as in a fresh store.
// A band is painted in place: its rows hold the picture as the decoder gave it, and each step
// paints over what the one before left. Make one per thread; the discs are shared.
class BandSteps {
public:
    // The plan on a picture of width x height, whose bands start at multiples of bandRows.
    // `discs` is needed when the plan has a Pixelize step (see makeDiscs).
    BandSteps(const std::vector<Step>& steps, std::int32_t width, std::int32_t height,
              std::int32_t bandRows, std::shared_ptr<const std::vector<DiscBands>> discs);

    // Pixelize's discs of each Pixelize step of the plan, in the plan's order, found on up to
    // `threads` threads.
    static std::shared_ptr<const std::vector<DiscBands>> makeDiscs(const std::vector<Step>& steps,
                                                                   std::int32_t width,
                                                                   std::int32_t height,
                                                                   std::int32_t bandRows,
                                                                   int threads = 1);

    // The rows of records around a band that its steps read: the largest reach of any step.
    std::int32_t halo() const { return halo_; }

    // Paints rows first to first + rows.height - 1 (first a multiple of bandRows), whose pixels
    // `rows` holds from its row 0, reading `records`, which must hold the picture's rows within
    // halo() of them.
    void paint(std::int32_t first, const gdi::Surface& rows, const RecordRows& records);

    // Seconds spent in each step so far, in the plan's order.
    const std::vector<double>& seconds() const { return seconds_; }

private:
    template <class Rule>
    void paintRun(Rule& rule, std::int32_t inset, std::int32_t first, const gdi::Surface& rows);
    void paintStep(std::size_t s, std::int32_t first, const gdi::Surface& rows,
                   const RecordRows& records);
    void paintDiscs(const DiscBands& discs, std::int32_t first, const gdi::Surface& rows,
                    const RecordRows& records);

    const std::vector<Step>& steps_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t bandRows_;
    std::int32_t halo_ = 0;
    std::vector<Random> starts_;  // the sequence where each step begins
    std::shared_ptr<const std::vector<DiscBands>> discs_;
    std::vector<std::unique_ptr<ConvolutionRows>> convolutions_;  // one a step, for Custom
    std::vector<double> seconds_;
};

}  // namespace imageproc::pipeline
