#pragma once

#include <cstddef>
#include <cstdint>

// Rows of a picture that lie in memory, which any thread may read or write at any place while
// others do: a row decoder or a row encoder that is also one of these lets the bands painted on
// several threads read their own rows and write their own results, instead of one thread
// decoding every band in turn and another encoding them in order (ParallelBands).

namespace imageproc::pipeline {

// A row decoder's rows, read at any place.
class RowsReadAnywhere {
public:
    virtual ~RowsReadAnywhere() = default;
    // Rows first to first + count - 1 into out, row i at out + i x stridePixels, as the decoder
    // gives them (0xFFRRGGBB).
    virtual void readRowsAt(std::int32_t first, std::uint32_t* out, std::ptrdiff_t stridePixels,
                            std::int32_t count) const = 0;
};

// A row encoder's rows, written at any place.
class RowsWrittenAnywhere {
public:
    virtual ~RowsWrittenAnywhere() = default;
    // Rows first to first + count - 1 from rows, row i at rows + i x stridePixels, as the
    // encoder's writeRows takes them.
    virtual void writeRowsAt(std::int32_t first, const std::uint32_t* rows,
                             std::ptrdiff_t stridePixels, std::int32_t count) = 0;
};

}  // namespace imageproc::pipeline
