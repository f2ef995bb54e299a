#pragma once

#include <string>

// What the program takes from its runtime beyond pictures and windows.

namespace imageproc::runtime {

// Seconds from a fixed point, on a clock that never goes back: differences of two readings
// are real elapsed times, also across midnight.
double Timer();

// The folder that holds the program's executable.
std::string programFolder();

// Ends the process at once with status 0: no handler runs any more, nothing is saved.
[[noreturn]] void endProgram();

}  // namespace imageproc::runtime
