#pragma once

#include <cstdint>

namespace imageproc::codecs {
class PictureInput;
}

namespace imageproc::codecs::gif {

// giflib makes up pixels for a code the table does not hold yet, so the codes are checked first,
// up to the last one the frame needs: what follows it changes no pixel. The frame's sub-blocks
// start at `at`, after the minimum code size. A frame cut short passes: giflib says so.
bool lzwCodesValid(const PictureInput& input, std::int64_t at, int minCodeSize,
                   std::int64_t pixels);

}  // namespace imageproc::codecs::gif
