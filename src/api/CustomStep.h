#pragma once

#include <optional>

#include "api/Imageproc.h"
#include "filterfile/FilterFile.h"
#include "pipeline/Plan.h"

namespace imageproc {

class HeadlessHost;
struct Session;

namespace api {

// Process Image, Custom Filter as the command line and the library take it: the session's custom
// filter dialog shown, doing at its showing what the host was told (a filter file loaded, or
// texts typed), then the plan's step made of what Process Now left in the shared state, a zero
// divisor made 1. Empty when the dialog was left with Cancel; the host's filterFileReport() says
// why.
std::optional<pipeline::Step> customStep(HeadlessHost& host, Session& session);

// The texts a user types into the dialog for kernel: each number written so that the dialog
// reads it back exactly, a 3 x 3 kernel in the nine centre boxes and the outer ring empty. The
// kernel's size must be 3 or 5, with size x size weights.
filterfile::FilterTexts textsOf(const Kernel& kernel);

}  // namespace api
}  // namespace imageproc
