#include "filters/Emboss.h"

#include <array>
#include <cassert>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/RecordRows.h"

namespace imageproc {

namespace {

// In 16-bit arithmetic, as the rule is; with stored channels from -1 to 255 nothing wraps.
std::int16_t embossChannel(std::int16_t self, std::int16_t lowerRight) {
    const auto e = static_cast<std::int16_t>(self - lowerRight + 128);
    return static_cast<std::int16_t>(e < 0 ? -e : e);
}

}  // namespace

Rgb16 EmbossRule::operator()(int y, int x) const {
    assert(records.holds(y, x, 1) && "the lower-right neighbour lies in the view");
    const Rgb16& self = records.at(y, x);
    const Rgb16& lowerRight = records.at(y + 1, x + 1);
    return {{embossChannel(self.c[0], lowerRight.c[0]), embossChannel(self.c[1], lowerRight.c[1]),
             embossChannel(self.c[2], lowerRight.c[2])}};
}

// The same channel function over 16-bit lanes, which the compiler vectorises.
void EmbossRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                     std::span<std::uint32_t> line) const {
    inPieces(first, last, [&](std::int32_t from, std::int32_t to) { piece(y, from, to, line); });
}

void EmbossRule::piece(std::int32_t y, std::int32_t first, std::int32_t last,
                       std::span<std::uint32_t> line) const {
    const std::int32_t pixels = last - first + 1;
    const auto self = channelRow(records, y, first, pixels);
    const auto lowerRight = channelRow(records, y + 1, first + 1, pixels);
    std::array<std::int16_t, 3 * kStoreSize> out;
    for (std::size_t i = 0; i < self.size(); ++i) {
        out[i] = embossChannel(self[i], lowerRight[i]);
    }
    composeRow(std::span(out).first(self.size()), line.subspan(first, pixels));
}

Outcome Emboss(RunEnvironment& env, const ImgMod& img) {
    return runFilter(env, img, {"Embossing image ...", StartPoint::BeforeRows, 1}, EmbossRule{img});
}

}  // namespace imageproc
