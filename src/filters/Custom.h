#pragma once

#include <cstdint>
#include <string_view>

namespace imageproc {

struct ImgMod;
class RunEnvironment;

inline constexpr std::string_view kCustomCaption = "Processing pixels...";

// The Custom Filter's run: the frame with the convolution of the given radius (1 for 3 x 3, 2 for
// 5 x 5) over the rows and columns radius to size - radius - 1, timed from start, which the
// command read before it.
void Custom(RunEnvironment& env, const ImgMod& img, std::int16_t radius, double start);

}  // namespace imageproc
