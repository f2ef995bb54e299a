#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdint>
#include <string>

#include "Decoding.h"
#include "platform/picture/Decoders.h"

// The JPEG decoder alone, on 800 x 800 pictures in memory of the kinds that weigh differently on
// its parts: a photograph-like picture, where the inverse DCT and the colour conversion take
// most of the time, one with heavy grain at a high quality and noise, where the Huffman decoding
// does, a grey one and a progressive one.

namespace imageproc {
namespace {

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
    bench::decodeEveryRound(state,
                            {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()},
                            codecs::decodeJpeg);
    state.counters["KB"] = static_cast<double>(file.size()) / 1024;
}

const bool registered = [] {
    const auto add = [](const char* name, std::string file) {
        benchmark::RegisterBenchmark(name, [file](benchmark::State& state) {
            decode(state, file);
        })->Unit(benchmark::kMillisecond);
    };
    add("jpeg/photo_q90", jpeg(bench::shadedPicture(16), 90));
    add("jpeg/grain_q98", jpeg(bench::shadedPicture(96), 98));
    add("jpeg/noise_q90", jpeg(bench::shadedPicture(256), 90));
    add("jpeg/grey_q90",
        jpeg(bench::shadedPicture(16).convertToFormat(QImage::Format_Grayscale8), 90));
    add("jpeg/progressive_q90", jpeg(bench::shadedPicture(16), 90, true));
    return true;
}();

}  // namespace
}  // namespace imageproc
