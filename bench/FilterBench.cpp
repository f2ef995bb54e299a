// The filter benchmarks, on one 800 x 800 picture: run/<command> is one whole headless run of the
// menu command as the batch front end makes it (rows straight onto the picture, message),
// surface/<command> the same as the desktop program makes it (work surface, rows, copy-back),
// rule/<command> the pixel rule alone over the same rows, written to a surface of the picture's
// size.
//
// The picture is IMAGEPROC_BENCH_PICTURE when that names a picture file (so that
// compare-peers.sh can give every program the same one), else one made here.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "api/HeadlessHost.h"
#include "commands/Commands.h"
#include "commands/Session.h"
#include "filters/Diffuse.h"
#include "filters/Emboss.h"
#include "filters/FilterRun.h"
#include "filters/Pixelize.h"
#include "filters/Sharpen.h"
#include "filters/Smooth.h"
#include "filters/Solarize.h"
#include "platform/PictureFile.h"
#include "platform/gdi.h"

namespace imageproc {
namespace {

// Smooth gradients with a fine hashed texture, so that no filter sees a uniform area.
QImage madePicture() {
    QImage image(800, 800, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 73856093u) ^
                                       (static_cast<std::uint32_t>(y) * 19349663u);
            const std::uint32_t red = (x * 255 / 799 + (hash & 31)) & 0xFF;
            const std::uint32_t green = (y * 255 / 799 + ((hash >> 5) & 31)) & 0xFF;
            const std::uint32_t blue = ((x + y) * 255 / 1598 + ((hash >> 10) & 63)) & 0xFF;
            line[x] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
    }
    return image;
}

// The headless host, which may also run its filters as the desktop program does.
class BenchHost : public HeadlessHost {
public:
    using HeadlessHost::HeadlessHost;
    bool runsUnobserved() override { return unobserved; }
    bool unobserved = true;
};

// A session after Open Image of the benchmark picture, with its headless host.
struct Loaded {
    std::unique_ptr<Session> session = std::make_unique<Session>();
    BenchHost host;

    Loaded() {
        std::string path;
        if (const char* given = std::getenv("IMAGEPROC_BENCH_PICTURE"); given && *given) {
            path = given;
        } else {
            path = directory.filePath("bench.bmp").toStdString();
            madePicture().save(QString::fromStdString(path), "BMP");
        }
        host.answerNextDialog(path);
        commands::FileOpen(host, *session);
        if (session->imgMod.ImageWidth == 0) std::abort();  // no picture, nothing to measure
    }

    QTemporaryDir directory;
};

Loaded& loaded() {
    static Loaded instance;
    return instance;
}

void runCommand(benchmark::State& state, Outcome (*command)(Host&, Session&)) {
    Loaded& l = loaded();
    for (auto _ : state) {
        command(l.host, *l.session);
        benchmark::ClobberMemory();
    }
}

void runOnSurface(benchmark::State& state, Outcome (*command)(Host&, Session&)) {
    Loaded& l = loaded();
    l.host.unobserved = false;
    runCommand(state, command);
    l.host.unobserved = true;
}

// The rule over the frame's rows and columns, as the frame writes them, onto a work surface.
template <class Rule>
void runRule(benchmark::State& state, std::int32_t inset, Rule rule) {
    const ImgMod& img = loaded().session->imgMod;
    gdi::Dc picture = loaded().host.picture().dc();
    gdi::Bitmap bitmap = gdi::CreateCompatibleBitmap(picture, img.ImageWidth, img.ImageHeight);
    gdi::Dc surface = gdi::CreateCompatibleDC(picture);
    gdi::SelectObject(surface, bitmap);
    for (auto _ : state) {
        for (std::int32_t y = inset; y <= img.ImageHeight - 1 - inset; ++y) {
            writeRow(surface, y, inset, img.ImageWidth - 1 - inset, rule);
        }
        benchmark::ClobberMemory();
    }
}

void runPixelizeDiscs(benchmark::State& state) {
    Loaded& l = loaded();
    for (auto _ : state) {
        paintDiscs(l.host.picture(), l.session->imgMod, l.session->random, [] {});
        benchmark::ClobberMemory();
    }
}

const ImgMod& store() {
    return loaded().session->imgMod;
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    RegisterBenchmark("run/smooth", runCommand, commands::ProcessSmooth)->Unit(ms);
    RegisterBenchmark("run/sharpen", runCommand, commands::ProcessSharpen)->Unit(ms);
    RegisterBenchmark("run/emboss", runCommand, commands::ProcessEmboss)->Unit(ms);
    RegisterBenchmark("run/solarize", runCommand, commands::ProcessSolarize)->Unit(ms);
    RegisterBenchmark("run/diffuse", runCommand, commands::ProcessDiffuse)->Unit(ms);
    RegisterBenchmark("run/pixelize", runCommand, commands::ProcessPixelize)->Unit(ms);
    RegisterBenchmark("surface/smooth", runOnSurface, commands::ProcessSmooth)->Unit(ms);
    RegisterBenchmark("surface/diffuse", runOnSurface, commands::ProcessDiffuse)->Unit(ms);

    RegisterBenchmark("rule/smooth", [](benchmark::State& s) {
        runRule(s, 1, SmoothRule{store()});
    })->Unit(ms);
    RegisterBenchmark("rule/sharpen", [](benchmark::State& s) {
        runRule(s, 1, SharpenRule{store()});
    })->Unit(ms);
    RegisterBenchmark("rule/emboss", [](benchmark::State& s) {
        runRule(s, 1, EmbossRule{store()});
    })->Unit(ms);
    RegisterBenchmark("rule/solarize", [](benchmark::State& s) {
        runRule(s, 1, SolarizeRule{store()});
    })->Unit(ms);
    RegisterBenchmark("rule/diffuse", [](benchmark::State& s) {
        runRule(s, 2, DiffuseRule{store(), loaded().session->random});
    })->Unit(ms);
    RegisterBenchmark("rule/pixelize", runPixelizeDiscs)->Unit(ms);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace imageproc
