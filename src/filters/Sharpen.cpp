#include "filters/Sharpen.h"

#include <array>
#include <cassert>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/RecordRows.h"
#include "platform/numbers.h"

namespace imageproc {

namespace {

std::int16_t sharpenChannel(std::int16_t self, std::int16_t upperLeft) {
    const int d = self - upperLeft;
    return limitChannel(numbers::toInt16(d * 0.5 + self));
}

}  // namespace

Rgb16 SharpenRule::operator()(int y, int x) const {
    assert(records.holds(y, x, 1) && "the upper-left neighbour lies in the view");
    const Rgb16& self = records.at(y, x);
    const Rgb16& upperLeft = records.at(y - 1, x - 1);
    return {{sharpenChannel(self.c[0], upperLeft.c[0]), sharpenChannel(self.c[1], upperLeft.c[1]),
             sharpenChannel(self.c[2], upperLeft.c[2])}};
}

// v = (3 S - upper-left) / 2, ties to even, in 16-bit lanes the compiler vectorises; the
// colour's limit to 0..255 is the rule's.
void SharpenRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                      std::span<std::uint32_t> line) const {
    inPieces(first, last, [&](std::int32_t from, std::int32_t to) { piece(y, from, to, line); });
}

void SharpenRule::piece(std::int32_t y, std::int32_t first, std::int32_t last,
                        std::span<std::uint32_t> line) const {
    const std::int32_t pixels = last - first + 1;
    const auto self = channelRow(records, y, first, pixels);
    const auto upperLeft = channelRow(records, y - 1, first - 1, pixels);
    std::array<std::int16_t, 3 * kStoreSize> out;
    for (std::size_t i = 0; i < self.size(); ++i) {
        out[i] = numbers::halfToEven(static_cast<std::int16_t>(3 * self[i] - upperLeft[i]));
    }
    composeRow(std::span(out).first(self.size()), line.subspan(first, pixels));
}

Outcome Sharpen(RunEnvironment& env, const ImgMod& img) {
    return runFilter(env, img, {"Sharpening image ...", StartPoint::BeforeProgress, 1},
                     SharpenRule{img});
}

}  // namespace imageproc
