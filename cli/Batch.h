#pragma once

#include <iosfwd>

#include "cli/Arguments.h"

namespace imageproc::cli {

struct BatchSettings {
    bool terminal = false;  // standard error is a terminal: show the progress line
};

// A session for every input of the arguments, each from a fresh program start, on up to --jobs
// threads with a worker each; the lines come out in input order. The output folder is made when
// it does not exist, once the list (if any) is open. Returns 0 when every session succeeded, 1
// when any failed, 130 when interrupted.
int runBatch(const Arguments& arguments, std::ostream& messages,
             const BatchSettings& settings = {});

}  // namespace imageproc::cli
