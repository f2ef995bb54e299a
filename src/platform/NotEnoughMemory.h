#pragma once

#include <string_view>

namespace imageproc {

// What the user is told when a picture, a work surface, an encoder or anything else cannot get
// its memory.
inline constexpr std::string_view kNotEnoughMemory = "not enough memory";

}  // namespace imageproc
