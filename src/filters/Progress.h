#pragma once

#include <cstdint>

namespace imageproc {

// The progress bar's value after row y: 100 x y / (imageHeight - 1), the quotient in double
// precision stored as a single-precision real. A one-row picture (divisor 0) counts as done.
// Only a command run inside the event pump can change the height under a running loop and push
// the quotient out of 0 to 100; it is kept within the bar's range then.
inline float progressValue(std::int32_t y, std::int16_t imageHeight) {
    const std::int32_t divisor = imageHeight - 1;
    if (divisor == 0) return 100.0f;
    const double value = y * 100 / static_cast<double>(divisor);
    if (!(value >= 0.0)) return 0.0f;
    if (value > 100.0) return 100.0f;
    return static_cast<float>(value);
}

}  // namespace imageproc
