#include "cli/Progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace imageproc::cli {

namespace {

double now() {
    using Seconds = std::chrono::duration<double>;
    return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string oneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string duration(double seconds) {
    const long long whole = std::llround(seconds);
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

std::string pictures(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " picture" : " pictures");
}

constexpr double kRedrawInterval = 0.1;  // seconds

}  // namespace

void Tally::count(Ending ending) {
    switch (ending) {
        case Ending::Saved:
            ++saved;
            break;
        case Ending::AlreadyThere:
            ++skipped;
            break;
        case Ending::InputRefused:
            ++refused;
            break;
        case Ending::OutputFailed:
        case Ending::DiskFull:
        case Ending::NotTriedFull:
            ++failed;
            break;
        case Ending::NotStarted:
            break;
    }
}

std::string summaryLine(const Tally& tally, double seconds) {
    std::string line = pictures(tally.done()) + ": " + std::to_string(tally.saved) + " saved, ";
    if (tally.skipped > 0) line += std::to_string(tally.skipped) + " skipped, ";
    return line + std::to_string(tally.refused) + " refused, " + std::to_string(tally.failed) +
           " failed, " + oneDecimal(seconds) + " s";
}

std::string progressLine(const Tally& tally, std::optional<std::size_t> total, double seconds) {
    const std::size_t done = tally.done();
    std::string line = total ? std::to_string(done) + "/" + pictures(*total) : pictures(done);
    const double made = static_cast<double>(done) + tally.underWay;
    const double rate = seconds > 0 ? made / seconds : 0.0;
    line += ", " + oneDecimal(rate) + "/s";
    if (total && rate > 0 && static_cast<double>(*total) >= made)
        line += ", " + duration((static_cast<double>(*total) - made) / rate) + " left";
    line += ", " + std::to_string(tally.refused) + " refused, " + std::to_string(tally.failed) +
            " failed";
    if (tally.underWay >= 0.01) {
        char part[32];
        std::snprintf(part, sizeof part, "%.2f", tally.underWay);
        line += std::string(", ") + part + (tally.underWay < 1 ? " of a picture" : " pictures") +
                " under way";
    }
    return line;
}

ProgressDisplay::ProgressDisplay(std::ostream& out, Settings settings,
                                 std::optional<std::size_t> total)
    : out_(out), settings_(settings), total_(total), start_(now()) {}

double ProgressDisplay::elapsed() const {
    return now() - start_;
}

void ProgressDisplay::clear() {
    if (!shown_) return;
    out_ << "\r\033[K";
    shown_ = false;
}

void ProgressDisplay::print(std::string_view lines) {
    if (lines.empty()) return;
    clear();
    out_ << lines << std::flush;
}

void ProgressDisplay::update(const Tally& tally) {
    if (!settings_.terminal || settings_.quiet) return;
    if (total_ && *total_ < 2 && tally.underWay <= 0) return;
    const double at = elapsed();
    if (lastDrawn_ >= 0 && at - lastDrawn_ < kRedrawInterval) return;
    lastDrawn_ = at;
    out_ << "\r\033[K" << progressLine(tally, total_, at) << std::flush;
    shown_ = true;
}

void ProgressDisplay::finish(const Tally& tally) {
    clear();
    const bool wanted = (settings_.terminal || settings_.verbose) && !settings_.quiet;
    if (wanted && tally.done() >= 2) out_ << summaryLine(tally, elapsed()) << '\n';
    out_ << std::flush;
}

}  // namespace imageproc::cli
