/*
 * Chooses a PNG filter for one row of 8-bit RGB. filterRow tries the five types in turn and keeps
 * the one whose bytes, taken as signed, have the smallest sum of magnitudes, a common guess at
 * what will compress best. The result is the type byte followed by the filtered row.
 */
#include "platform/picture/PngFilters.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace imageproc::codecs::pngfilter {

namespace {

// The distance back to the same channel of the pixel on the left.
constexpr std::size_t kPixelBytes = 3;

// The values are the PNG standard's own, as they are written before the row.
enum Type : unsigned char { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Ties go to left, then up, an order the decoder repeats. For left 50, up 60, upLeft 50 the guess
// is 60, so up is chosen.
unsigned char paethOf(int left, int up, int upLeft) {
    const int guess = left + up - upLeft;
    const int toLeft = std::abs(guess - left);
    const int toUp = std::abs(guess - up);
    const int toUpLeft = std::abs(guess - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<unsigned char>(left);
    if (toUp <= toUpLeft) return static_cast<unsigned char>(up);
    return static_cast<unsigned char>(upLeft);
}

// The filtered row for one type, into out, and the sum of its bytes as signed values.
std::uint64_t filtered(Type type, const unsigned char* row, const unsigned char* above,
                       std::size_t n, unsigned char* out) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
        const int up = above[i];
        const int upLeft = i >= kPixelBytes ? above[i - kPixelBytes] : 0;
        int predicted = 0;
        switch (type) {
            case None:
                break;
            case Sub:
                predicted = left;
                break;
            case Up:
                predicted = up;
                break;
            case Average:
                predicted = (left + up) / 2;
                break;
            case Paeth:
                predicted = paethOf(left, up, upLeft);
                break;
        }
        // Wraps modulo 256: 5 - 8 is stored as 253, which the sum counts as 3.
        const auto value = static_cast<unsigned char>(row[i] - predicted);
        out[i] = value;
        sum += value < 128 ? value : 256u - value;
    }
    return sum;
}

}  // namespace

// out needs rowBytes + 1 bytes and scratch rowBytes, neither overlapping row or above. above is
// always read, so the first row needs a row of zeros there.
void filterRow(const unsigned char* row, const unsigned char* above, std::size_t rowBytes,
               unsigned char* out, unsigned char* scratch) {
    out[0] = None;
    std::uint64_t best = filtered(None, row, above, rowBytes, out + 1);
    for (const Type type : {Sub, Up, Average, Paeth}) {
        const std::uint64_t sum = filtered(type, row, above, rowBytes, scratch);
        // On a tie the earlier type stays.
        if (sum < best) {
            best = sum;
            out[0] = type;
            std::memcpy(out + 1, scratch, rowBytes);
        }
    }
}

}  // namespace imageproc::codecs::pngfilter
