#pragma once

#include "filters/Outcome.h"

namespace imageproc {

class Host;
struct Session;

namespace commands {

// Process Image, Custom Filter: shows the custom filter dialog modally and, unless it was left
// with Cancel (Cancelled), runs the convolution it set up over the picture, with the outcome of
// any filter run.
Outcome ProcessCustom(Host& host, Session& session);

}  // namespace commands
}  // namespace imageproc
