#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace imageproc::cli {

// What the batch has done so far.
struct Tally {
    std::size_t saved = 0;
    std::size_t skipped = 0;  // --skip-existing found the output there
    std::size_t refused = 0;  // any failure: unreadable, too large, unwritable, a bad list line

    std::size_t done() const { return saved + skipped + refused; }
};

// "200 pictures: 198 saved, 2 refused, 3.1 s", with "N skipped" when there were any.
std::string summaryLine(const Tally& tally, double seconds);

// "37/200 pictures, 41.2/s, 4 s left, 1 failed" (no total and no time left when the total is
// unknown).
std::string progressLine(const Tally& tally, std::optional<std::size_t> total, double seconds);

// The batch's lines on standard error. On a terminal, a progress line redrawn in place, at most
// ten times a second, and cleared before any other line; at the end the summary instead of it.
class ProgressDisplay {
public:
    struct Settings {
        bool terminal = false;  // standard error is a terminal
        bool quiet = false;     // errors only: no progress line, no summary
    };
    ProgressDisplay(std::ostream& out, Settings settings, std::optional<std::size_t> total);

    // Lines of one input, whole.
    void print(std::string_view lines);
    // Redraws the progress line, unless it was drawn less than a tenth of a second ago.
    void update(const Tally& tally);
    // Clears the progress line and, for a batch of two or more, writes the summary.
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
