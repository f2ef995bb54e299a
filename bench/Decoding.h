#pragma once

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <span>

#include "platform/picture/Decoders.h"

// What the decoding benchmarks share: the picture they encode, and the loop that times a decoder.
namespace imageproc::bench {

// 800 x 800 of smooth shading with grain of the given strength (0 to 256): at 16 the size and
// decoding time of a JPEG are those of a photograph rather than of a flat or a noisy picture.
QImage shadedPicture(int grainStrength);

using Decoder = codecs::DecodeResult (*)(std::span<const std::uint8_t> bytes,
                                         const codecs::DecodeLimits& limits, PixelBuffer& out);

// The bytes decoded in every round into one buffer, reused as a session reuses its own.
void decodeEveryRound(benchmark::State& state, std::span<const std::uint8_t> bytes,
                      Decoder decoder);

}  // namespace imageproc::bench
