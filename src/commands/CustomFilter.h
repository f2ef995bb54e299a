#pragma once

#include <cstdint>
#include <optional>

#include "filters/Outcome.h"

namespace imageproc {

class Host;
struct Session;

namespace commands {

// Process Image, Custom Filter: shows the custom filter dialog modally and, unless it was left
// with Cancel (Cancelled), runs the convolution it set up over the picture, with the outcome of
// any filter run.
Outcome ProcessCustom(Host& host, Session& session);

// What Process Image, Custom Filter settles before its run.
struct CustomRun {
    std::int16_t radius;  // 1 for 3 x 3, 2 for 5 x 5
    double start;         // the timer's reading once the dialog has closed
};

// The command's steps before its run: the dialog shown modally and, unless it was left with
// Cancel (empty), the start time read, a zero divisor made 1 in the shared state and the size
// read from the dialog. The weights, divisor and bias are the shared state's.
std::optional<CustomRun> ShowCustomFilter(Host& host, Session& session);

}  // namespace commands
}  // namespace imageproc
