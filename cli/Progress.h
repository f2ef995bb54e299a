#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "cli/Ending.h"

namespace imageproc::cli {

// What the batch has done so far, in the words of the progress line and the summary.
struct Tally {
    std::size_t saved = 0;
    std::size_t skipped = 0;  // --skip-existing found the output there
    std::size_t refused = 0;  // the picture could not be read or used, or a list line names none
    std::size_t failed = 0;   // the output could not be made or written
    double underWay = 0.0;    // the parts done of the pictures being made, in pictures

    std::size_t done() const { return saved + skipped + refused + failed; }
    void count(Ending ending);
};

// "200 pictures: 197 saved, 2 refused, 1 failed, 3.1 s", with "N skipped" when there were any.
std::string summaryLine(const Tally& tally, double seconds);

// "37/200 pictures, 41.2/s, 4 s left, 1 refused, 0 failed" (no total and no time left when the
// total is unknown), and while large pictures are being made what of them is done: ", 0.47 of a
// picture under way"; the rate and the time left count it.
std::string progressLine(const Tally& tally, std::optional<std::size_t> total, double seconds);

// The batch's lines on standard error. On a terminal, a progress line redrawn in place, at most
// ten times a second, cleared before any other line and at the end. A batch of two or more
// pictures ends with its summary on a terminal or when asked for.
class ProgressDisplay {
public:
    struct Settings {
        bool terminal = false;  // standard error is a terminal
        bool quiet = false;     // no progress line, no summary
        bool verbose = false;   // the summary also off a terminal
    };
    ProgressDisplay(std::ostream& out, Settings settings, std::optional<std::size_t> total);

    // Lines of one input, whole.
    void print(std::string_view lines);
    // Redraws the progress line, unless it was drawn less than a tenth of a second ago. A single
    // picture has one only while it is under way.
    void update(const Tally& tally);
    // Clears the progress line and writes the summary when it is due.
    void finish(const Tally& tally);

private:
    void clear();
    double elapsed() const;

    std::ostream& out_;
    Settings settings_;
    std::optional<std::size_t> total_;
    double start_;
    double lastDrawn_ = -1.0;
    bool shown_ = false;
};

}  // namespace imageproc::cli
