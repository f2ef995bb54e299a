#pragma once

#include <cstddef>

namespace imageproc::testing {

// Memory that cannot be had, for the test program this is linked into, through its replaced
// operator new (ReplacedNew.h): while a FailedAllocations lives, every allocation of exactly its
// size fails as the system's would (nullptr, or std::bad_alloc from the throwing forms). Pixel
// buffers below 2 MB come from operator new, so a small picture's work surface is one of these;
// the sanitizer builds take every buffer from it.
class FailedAllocations {
public:
    explicit FailedAllocations(std::size_t bytes);
    ~FailedAllocations();
    FailedAllocations(const FailedAllocations&) = delete;
    FailedAllocations& operator=(const FailedAllocations&) = delete;

    // How many allocations were refused since this was made.
    int refused() const;
};

}  // namespace imageproc::testing
