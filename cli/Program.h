#pragma once

#include <iosfwd>
#include <string>

namespace imageproc::cli {

// The whole program over its command line (argv[0] its name): help, version, --save-filter or a
// batch.
// Pictures and filter files asked for as "-" go to standard output; every other line goes to
// messages. Whatever memory runs out, or whatever else fails where nothing more particular
// catches it, ends with a line of its own and status 1, never an abort. Returns the exit status.
int runProgram(int argc, const char* const argv[], std::ostream& messages);

// Writes the custom filter dialog's first state as a filter file at path ("-": standard
// output). Returns the exit status: 0, or 1 with the reason on messages.
int saveFirstFilter(const std::string& path, std::ostream& messages);

}  // namespace imageproc::cli
