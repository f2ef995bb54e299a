#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Every conversion between reals, integers and text in the program. Nothing else rounds.
//
// Reals become integers by rounding to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). A value beyond the target's range saturates at its nearest end, and NaN gives 0;
// this is the one place that decides what an out-of-range conversion yields.

namespace imageproc::numbers {

namespace detail {

// Nearest, ties to even, for |v| < 2^31. Uses the processor's conversion in the default
// rounding mode, which nothing in the program changes.
inline std::int32_t nearestInRange(double v) {
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<std::int32_t>(std::nearbyint(v));
#endif
}

}  // namespace detail

// Real to 32-bit integer, nearest, ties to even, saturating.
inline std::int32_t toInt32(double v) {
    if (v >= 2147483647.5) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.5) return std::numeric_limits<std::int32_t>::min();
    if (v != v) return 0;
    return detail::nearestInRange(v);
}

// Real to 16-bit integer, nearest, ties to even, saturating at -32768 and 32767.
inline std::int16_t toInt16(double v) {
    if (v >= 32767.5) return std::numeric_limits<std::int16_t>::max();
    if (v <= -32768.5) return std::numeric_limits<std::int16_t>::min();
    if (v != v) return 0;
    return static_cast<std::int16_t>(detail::nearestInRange(v));
}

// Real to the nearest single-precision value (the default rounding of a double to a float).
// Values beyond the single-precision range become infinities; callers that store weights
// refuse those first.
inline float toSingle(double v) {
    return static_cast<float>(v);
}

// The largest integer not above v, saturating like toInt32.
inline std::int32_t floorToInt32(double v) {
    return toInt32(std::floor(v));
}

// Text to number: the longest leading decimal number of the text, after blanks and tabs,
// with an optional sign, fraction and exponent ("2.5e1" is 25). Independent of the locale.
// Text that does not begin with a number gives 0 ("", "abc", "0x10" reads as 0). A number
// beyond the range of a double gives an infinity of its sign.
double textToNumber(std::string_view text);

// Integer to decimal text: no sign for positive numbers, no blank, no leading zero.
std::string decimalText(std::int32_t value);

// The pattern "##.000": the integer digits the number needs (none below one), the decimal
// point and exactly three decimals, rounded to nearest. 2.5 gives "2.500", 0.25 gives ".250".
std::string formatSeconds(double seconds);

}  // namespace imageproc::numbers
