#include "filters/Solarize.h"

#include <array>
#include <cassert>

#include "filters/Colour.h"
#include "filters/FilterRun.h"
#include "filters/RecordRows.h"

namespace imageproc {

namespace {

std::int16_t solarizeChannel(std::int16_t v) {
    if (v >= 128 && v <= 255) return v;
    return static_cast<std::int16_t>(255 - v);
}

}  // namespace

Rgb16 SolarizeRule::operator()(int y, int x) const {
    assert(records.holds(y, x, 0) && "the pixel lies in the view");
    const Rgb16& v = records.at(y, x);
    return {{solarizeChannel(v.c[0]), solarizeChannel(v.c[1]), solarizeChannel(v.c[2])}};
}

// The same channel function over 16-bit lanes, which the compiler vectorises.
void SolarizeRule::row(std::int32_t y, std::int32_t first, std::int32_t last,
                       std::span<std::uint32_t> line) const {
    inPieces(first, last, [&](std::int32_t from, std::int32_t to) { piece(y, from, to, line); });
}

void SolarizeRule::piece(std::int32_t y, std::int32_t first, std::int32_t last,
                         std::span<std::uint32_t> line) const {
    const std::int32_t pixels = last - first + 1;
    const auto self = channelRow(records, y, first, pixels);
    std::array<std::int16_t, 3 * kStoreSize> out;
    for (std::size_t i = 0; i < self.size(); ++i) {
        out[i] = solarizeChannel(self[i]);
    }
    composeRow(std::span(out).first(self.size()), line.subspan(first, pixels));
}

Outcome Solarize(RunEnvironment& env, const ImgMod& img) {
    return runFilter(env, img, {"Solarizing image ...", StartPoint::AfterProgress, 1},
                     SolarizeRule{img});
}

}  // namespace imageproc
