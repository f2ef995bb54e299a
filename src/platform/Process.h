#pragma once

#include <string>

// What the program takes from the process it runs in: where its executable lies, and its end.

namespace imageproc::process {

// The folder that holds the program's executable.
std::string programFolder();

// Ends the process at once with status 0: no handler runs any more, nothing is saved.
[[noreturn]] void endProgram();

}  // namespace imageproc::process
