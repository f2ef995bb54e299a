#pragma once

#include <cstddef>
#include <span>

namespace imageproc {

// Bytes made as they are written, so that a large file never needs to be held whole.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t size() const = 0;
    // Fills into with the bytes from offset on; offset + into.size() is at most size(). A save
    // may ask for the same bytes twice.
    virtual void read(std::size_t offset, std::span<char> into) const = 0;
};

}  // namespace imageproc
