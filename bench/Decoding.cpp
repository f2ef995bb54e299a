#include "Decoding.h"

#include <algorithm>
#include <cmath>

#include "platform/picture/PixelBuffer.h"

namespace imageproc::bench {

QImage shadedPicture(int grainStrength) {
    QImage picture(800, 800, QImage::Format_RGB32);
    std::uint32_t grain = 12345;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 800; ++x) {
            grain = grain * 1664525u + 1013904223u;
            const int noise =
                static_cast<int>((grain >> 24) * grainStrength / 256) - grainStrength / 2;
            const auto channel = [&](double v) {
                return std::clamp(static_cast<int>(v) + noise, 0, 255);
            };
            picture.setPixel(
                x, y,
                qRgb(channel(128 + 100 * std::sin(x / 60.0)),
                     channel(128 + 100 * std::cos(y / 45.0)), channel((x + y) * 255.0 / 1600)));
        }
    }
    return picture;
}

void decodeEveryRound(benchmark::State& state, std::span<const std::uint8_t> bytes,
                      Decoder decoder) {
    PixelBuffer out;
    for (auto _ : state) {
        const codecs::DecodeResult result = decoder(bytes, {}, out);
        if (!result.decoded()) state.SkipWithError(result.reason.c_str());
        benchmark::DoNotOptimize(out.bits());
    }
}

}  // namespace imageproc::bench
