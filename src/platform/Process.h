#pragma once

#include <string>

// What the program takes from the process it runs in: where its executable lies, and its end.

namespace imageproc::process {

// The folder that holds the program's executable.
std::string programFolder();

// Ends the process at once with the status: no handler runs any more, nothing is saved. The
// action given to atEnd, if any, runs just before.
[[noreturn]] void endProgram(int status = 0);

// What endProgram does last, such as removing what the program made for its own use while it
// ran; it must be quick, since the end is meant to come at once. A later call replaces it.
void atEnd(void (*action)() noexcept);

}  // namespace imageproc::process
