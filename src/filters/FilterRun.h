#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "filters/Colour.h"
#include "filters/Outcome.h"
#include "filters/Progress.h"
#include "filters/RunEnvironment.h"
#include "platform/gdi.h"
#include "platform/numbers.h"
#include "state/ImgMod.h"

// The filter run frame: the steps every filter command shares around its loop over the pixels.
// Each command gives only its parameters and its pixel rule, a function object
// Rgb16 rule(int y, int x) that the loop calls inline, and optionally a row form of it.

namespace imageproc {

// Where a command reads its start time.
enum class StartPoint {
    BeforeProgress,  // first, before the progress window is shown
    AfterProgress,   // once the progress window is shown, before the work surface is made
    BeforeRows,      // once the work surface is ready, just before the first row
    Given,           // read by the command before the run began
};

struct RunParameters {
    std::string_view caption;  // the progress window's caption
    StartPoint start;
    std::int32_t inset;  // rows and columns inset to size - 1 - inset
    double givenStart = 0.0;
};

inline std::string completionMessage(double seconds) {
    return "Processing completed in " + numbers::formatSeconds(seconds);
}

// The last row or column of a range inset from both edges of an image of the given size.
inline std::int32_t storeEnd(std::int16_t size, std::int32_t inset) {
    const std::int32_t end = size - 1 - inset;
    return end < kMaxImageSize - 1 - inset ? end : kMaxImageSize - 1 - inset;
}

// A rule that can also write a whole row: rule.row(y, first, last, line) sets line[first] to
// line[last] of the scan line to what SetPixelV would have set them to, one pixel after the
// other. A row form may keep buffers between rows, so it is called on the rule itself, not a
// copy.
template <class Rule>
concept RowRule = requires(Rule& rule, std::int32_t n, std::span<std::uint32_t> line) {
    rule.row(n, n, n, line);
};

// Writes the rule's colours for columns first to last of row y to the work surface: one
// SetPixelV per pixel, or, for a rule with a row form and a row that lies wholly on the surface,
// the same colours straight into its scan line.
template <class Rule>
void writeRow(const gdi::Dc& dc, std::int32_t y, std::int32_t first, std::int32_t last,
              Rule& rule) {
    if constexpr (RowRule<Rule>) {
        if (first <= last && dc.surface.contains(first, y) && dc.surface.contains(last, y)) {
            rule.row(y, first, last,
                     std::span(dc.surface.row(y), static_cast<std::size_t>(dc.surface.width)));
            return;
        }
    }
    for (std::int32_t x = first; x <= last; ++x) {
        gdi::SetPixelV(dc, x, y, composeColour(rule(y, x)));
    }
}

// The pixels a run's rule writes: columns first to lastColumn of rows first to lastRow.
struct RunArea {
    std::int32_t first;
    std::int32_t lastColumn;
    std::int32_t lastRow;
};

// The steps of a run before and after its rows, which do not depend on the rule: the progress
// window, the start time, the work surface, the copy-back, the release and the completion
// message. Kept out of the template so that the rules' files need nothing of the picture box.
//
// A work surface starts black, as a new bitmap does, but it is not filled black in a pass of its
// own: each row is painted black around the pixels the rule writes there just before it writes
// them, and the rows the loop does not reach at its end, so that every pixel a copy-back can
// bring onto the picture holds the rule's colour or black.
//
// Where the surroundings promise that nothing looks at the picture during the run
// (RunEnvironment::runsUnobserved) and the rule writes inside the picture's frame, the rows go
// straight onto the picture: no work surface is made or copied back, and the pixels of the
// interior that the rule leaves alone are painted black the same way, so that the picture ends
// as the copy-back would have left it.
class FrameSteps {
public:
    // Everything before the rows: shows the progress window and makes the work surface, reading
    // the start time where the run's parameters say. `area` is what the rule is going to write.
    FrameSteps(RunEnvironment& env, const RunParameters& run, const RunArea& area);
    ~FrameSteps();
    FrameSteps(const FrameSteps&) = delete;
    FrameSteps& operator=(const FrameSteps&) = delete;

    // Whether the work surface could be made (or none is needed: the rows go onto the
    // picture). Without it there is nothing to write the rows to, and a copy-back would leave
    // the picture as it was under a completion message.
    bool ready() const { return ready_; }

    // Where the rows go: the work surface's memory device context, or the picture's.
    const gdi::Dc& surface() const { return surface_; }

    // Just before the rule writes columns first to last of row y (rows come in increasing
    // order): paints the rest of that row black, and every row above it not painted yet.
    void beforeRow(std::int32_t y, std::int32_t first, std::int32_t last);

    // Everything after the rows: paints the rows below the last one black, hides the progress
    // window, copies the interior back, releases the surface and shows the completion message,
    // which the outcome holds.
    Outcome finish();

    // In place of the rows and finish() when the surface is not ready: hides the progress
    // window, releases what was made and says that there was not enough memory. The picture is
    // left as it was.
    Outcome fail();

private:
    void paintRows(int from, int to);

    RunEnvironment& env_;
    double start_;
    bool inPlace_ = false;
    gdi::Bitmap bitmap_;
    gdi::Dc surface_;
    bool ready_ = false;
    // What must end up holding the rule's colours or black: columns and rows 1 to paintRight_ - 1
    // and paintBottom_ - 1 (a work surface but its first row and column, which no copy-back
    // reads; on the picture its interior).
    int paintRight_ = 0;
    int paintBottom_ = 0;
    int nextRow_ = 1;  // the first row not painted yet
};

template <class Rule>
Outcome runFilter(RunEnvironment& env, const ImgMod& img, const RunParameters& run, Rule&& rule) {
    // What the loop relies on: Open Image keeps the sizes within the store, and every run leaves
    // the picture's outer frame alone, at least one pixel wide, so that the neighbours a rule
    // reads (as far out as the inset) lie inside the image.
    assert(img.ImageWidth >= 0 && img.ImageWidth <= kMaxImageSize && "width within the store");
    assert(img.ImageHeight >= 0 && img.ImageHeight <= kMaxImageSize && "height within the store");
    assert(run.inset >= 1 && "a frame of at least one pixel");

    FrameSteps frame(
        env, run,
        {run.inset, storeEnd(img.ImageWidth, run.inset), storeEnd(img.ImageHeight, run.inset)});
    if (!frame.ready()) return frame.fail();
    // Sizes stay within 0 to 800, so these ends are what 16-bit arithmetic gives. The row end is
    // fixed here; the column end and the progress divisor follow a picture that a command run
    // inside the pump loaded. Neither end can pass the store's last image row or column, so no
    // rule reads outside the store, whatever a nested command did.
    const std::int32_t rowEnd = storeEnd(img.ImageHeight, run.inset);
    for (std::int32_t y = run.inset; y <= rowEnd; ++y) {
        const std::int32_t columnEnd = storeEnd(img.ImageWidth, run.inset);
        frame.beforeRow(y, run.inset, columnEnd);
        writeRow(frame.surface(), y, run.inset, columnEnd, rule);
        env.setProgress(progressValue(y, img.ImageHeight));
        env.pumpEvents();
    }
    return frame.finish();
}

}  // namespace imageproc
