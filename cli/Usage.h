#pragma once

namespace imageproc::cli {

// What --help prints: every option and command, the messages and the exit status.
extern const char* const kUsage;

}  // namespace imageproc::cli
