#pragma once

#include <cstdint>
#include <span>

namespace imageproc::codecs {

// The EXIF orientation (1 upright ... 8) that the old loader honoured, read from the payloads of
// a JPEG's APP1 segments joined in file order (so a first APP1 that is not EXIF hides any
// orientation behind it, as it did there). Only tag 0x0112 is read: a SHORT with one value from
// 1 to 8, in any of up to ten directories that follow one another forwards. Anything else, a
// damaged block included, counts as upright: 1.
int exifOrientation(std::span<const std::uint8_t> app1Payloads);

}  // namespace imageproc::codecs
