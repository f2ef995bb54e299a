#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "platform/picture/Decoders.h"
#include "platform/picture/PixelBuffer.h"

// The JPEG decoder alone, on 800 x 800 pictures in memory of the kinds that weigh differently on
// its parts: a photograph-like picture, where the inverse DCT and the colour conversion take
// most of the time, one with heavy grain at a high quality and noise, where the Huffman decoding
// does, a grey one and a progressive one.

namespace imageproc {
namespace {

// Smooth shading with grain of the given strength (0 to 128).
QImage shaded(int grainStrength) {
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

std::string jpeg(const QImage& picture, int quality, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes.toStdString();
}

void decode(benchmark::State& state, const std::string& file) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    PixelBuffer out;
    for (auto _ : state) {
        const codecs::DecodeResult result = codecs::decodeJpeg(bytes, {}, out);
        if (!result.decoded()) state.SkipWithError(result.reason.c_str());
        benchmark::DoNotOptimize(out.bits());
    }
    state.counters["KB"] = static_cast<double>(file.size()) / 1024;
}

const bool registered = [] {
    const auto add = [](const char* name, std::string file) {
        benchmark::RegisterBenchmark(name, [file](benchmark::State& state) {
            decode(state, file);
        })->Unit(benchmark::kMillisecond);
    };
    add("jpeg/photo_q90", jpeg(shaded(16), 90));
    add("jpeg/grain_q98", jpeg(shaded(96), 98));
    add("jpeg/noise_q90", jpeg(shaded(256), 90));
    add("jpeg/grey_q90", jpeg(shaded(16).convertToFormat(QImage::Format_Grayscale8), 90));
    add("jpeg/progressive_q90", jpeg(shaded(16), 90, true));
    return true;
}();

}  // namespace
}  // namespace imageproc
