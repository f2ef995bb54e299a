#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Decoding.h"
#include "commands/ReadIn.h"
#include "commands/Session.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelBuffer.h"
#include "platform/widgets/PictureBox.h"
#include "windows/Form1.h"

// Open Image of an 800 x 800 picture: decoding the file, against the read-in that follows it
// (one GetPixel per pixel into the store, 800 progress values and pumps) over the real main and
// progress windows, offscreen.

namespace imageproc {
namespace {

const std::string& pictureFile(const char* format) {
    static QTemporaryDir dir;
    static std::string files[2];
    std::string& file = files[std::string(format) == "bmp" ? 0 : 1];
    if (file.empty()) {
        file =
            dir.filePath(QStringLiteral("photo.%1").arg(QString::fromUtf8(format))).toStdString();
        bench::shadedPicture(16).save(QString::fromStdString(file), format, 90);
    }
    return file;
}

void decode(benchmark::State& state, const char* format) {
    const std::string& file = pictureFile(format);
    // One buffer for every round, as a session keeps its own.
    PixelBuffer pixels;
    ReadBuffer bytes;
    for (auto _ : state) {
        LoadPicture(file, LoadOptions{}, pixels, bytes);
        benchmark::DoNotOptimize(pixels.bits());
    }
}

QByteArray fileBytes(const char* format) {
    QFile file(QString::fromStdString(pictureFile(format)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The bytes in memory, decoded by Qt's reader as the old loader set it up, to RGB32.
void decodeQtReader(benchmark::State& state) {
    QByteArray bytes = fileBytes("jpg");
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(true);
        const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same bytes through the core's decoder (JPEG) or our own reader (BMP) into a buffer that is
// reused.
void decodeCore(benchmark::State& state, const char* format, bench::Decoder decoder) {
    const QByteArray bytes = fileBytes(format);
    bench::decodeEveryRound(state,
                            {reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             static_cast<std::size_t>(bytes.size())},
                            decoder);
}

void readIn(benchmark::State& state, const char* format) {
    auto session = std::make_unique<Session>();
    Form1 form(*session);
    form.show();
    PixelBuffer pixels;
    ReadBuffer bytes;
    LoadPicture(pictureFile(format), LoadOptions{}, pixels, bytes);
    form.Picture1->image().take(pixels);
    form.Picture1->fitToImage();
    session->imgMod.ImageWidth = 800;
    session->imgMod.ImageHeight = 800;
    form.fitWindowToPicture();
    form.showProgress("Reading pixels");
    for (auto _ : state) {
        commands::readIn(form, session->imgMod);
        benchmark::DoNotOptimize(session->imgMod.PixelStore[799][799]);
    }
    form.hideProgress();
}

const bool registered = [] {
    benchmark::RegisterBenchmark("open/decode_jpeg", decode, "jpg")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/readin_jpeg", readIn, "jpg")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/decode_jpeg_qt_reader", decodeQtReader)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/decode_jpeg_core", decodeCore, "jpg", codecs::decodeJpeg)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/decode_bmp", decode, "bmp")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/readin_bmp", readIn, "bmp")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("open/decode_bmp_core", decodeCore, "bmp", codecs::decodeBmp)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace imageproc
