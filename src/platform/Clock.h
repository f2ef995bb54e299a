#pragma once

namespace imageproc {

// Seconds from a fixed point, on a clock that never goes back: differences of two readings
// are real elapsed times, also across midnight.
double Timer();

}  // namespace imageproc
