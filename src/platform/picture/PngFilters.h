#pragma once

#include <cstddef>

// PNG's row filters for 8-bit RGB, and the choice among them. Internal to the PNG writers.
namespace imageproc::codecs::pngfilter {

// Filters one row of rowBytes bytes, the row above it given (zeros above the first row), as the
// filter that makes the smallest sum of its bytes taken as signed values, the first such filter
// on a tie: out gets the filter's type, then rowBytes filtered bytes. scratch holds rowBytes
// bytes.
void filterRow(const unsigned char* row, const unsigned char* above, std::size_t rowBytes,
               unsigned char* out, unsigned char* scratch);

}  // namespace imageproc::codecs::pngfilter
