#pragma once

#include <cstddef>

namespace imageproc::testing {

// Decides, for an allocation of this many bytes, whether it fails.
using Refusal = bool (*)(std::size_t size);

// The operator new of the test program this is linked into, every form, replaced: blocks come
// from malloc, and an allocation the refusal set here refuses fails as the system's would
// (nullptr, or std::bad_alloc from the throwing forms). nullptr, as at the start: none fails.
void refuseAllocations(Refusal refusal);

}  // namespace imageproc::testing
