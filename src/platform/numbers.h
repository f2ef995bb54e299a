#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/Simd.h"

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
#if IMAGEPROC_SIMD_SSE2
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

// Integer forms of two real divisions, for loops over 16-bit channel lanes that the compiler
// turns into vector code. Each equals the real division rounded by toInt16 over the range given.

// s / 9 to the nearest integer, for s from -13 to 32754. 9 is odd, so s / 9 is never a tie and
// the nearest integer is floor((s + 4) / 9) = floor((s + 13) / 9) - 1. 7282 / 65536 exceeds 1 / 9
// by only 1 / 294912, so floor(n x 7282 / 65536) = floor(n / 9) for every n from 0 to 32767: a
// single unsigned multiply-high.
inline std::int16_t nearestNinth(std::int16_t s) {
    const auto n = static_cast<std::uint16_t>(s + 13);
    return static_cast<std::int16_t>(((static_cast<std::uint32_t>(n) * 7282u) >> 16) - 1);
}

// t / 2 to the nearest integer, ties to even, for every 16-bit t: the floor of the half, moved up
// by one when t is odd and that floor is odd.
inline std::int16_t halfToEven(std::int16_t t) {
    const auto floorHalf = static_cast<std::int16_t>(t >> 1);
    return static_cast<std::int16_t>(floorHalf + (t & floorHalf & 1));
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

// The largest integer not above v and the smallest not below it, for a v that the caller has
// kept within the int range: the truncation, moved by one where it went the wrong way, without
// a branch, for spans computed on every row of every disc.
inline std::int32_t floorInRange(double v) {
    const auto t = static_cast<std::int32_t>(v);
    return t - (v < static_cast<double>(t));
}
inline std::int32_t ceilInRange(double v) {
    const auto t = static_cast<std::int32_t>(v);
    return t + (v > static_cast<double>(t));
}

// Text to number: the longest leading decimal number of the text, after blanks and tabs,
// with an optional sign, fraction and exponent ("2.5e1" is 25). Independent of the locale.
// Text that does not begin with a number gives 0 ("", "abc", "0x10" reads as 0). A number
// beyond the range of a double gives an infinity of its sign.
double textToNumber(std::string_view text);
// Whether the text begins with a number that textToNumber reads ("0" and " -2x" do, "", "abc"
// and "-" do not).
bool startsWithNumber(std::string_view text);

// Integer to decimal text: no sign for positive numbers, no blank, no leading zero.
std::string decimalText(std::int32_t value);

// The pattern "##.000": the integer digits the number needs (none below one), the decimal
// point and exactly three decimals, rounded to nearest. 2.5 gives "2.500", 0.25 gives ".250".
std::string formatSeconds(double seconds);

}  // namespace imageproc::numbers
