#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "commands/Session.h"
#include "filters/Custom.h"
#include "filters/RunEnvironment.h"
#include "platform/PersistentImage.h"

namespace imageproc {
namespace {

constexpr int kSize = 800;

// Surroundings that cost nothing: the run's own work is what is timed.
class QuietEnvironment : public RunEnvironment {
public:
    PersistentImage& picture() override { return picture_; }
    void refreshPicture() override {}
    void showProgress(std::string_view) override {}
    void setProgress(float) override {}
    void hideProgress() override {}
    void pumpEvents() override {}
    double timer() override { return 0.0; }
    void message(std::string_view) override {}

private:
    PersistentImage picture_{kSize, kSize};
};

// An 800 x 800 picture of varied channels, the same in every run.
std::unique_ptr<Session> pictureSession() {
    auto session = std::make_unique<Session>();
    ImgMod& img = session->imgMod;
    img.ImageWidth = kSize;
    img.ImageHeight = kSize;
    std::uint32_t state = 12345;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            for (auto& channel : img.PixelStore[y][x].c) {
                state = state * 1664525u + 1013904223u;
                channel = static_cast<std::int16_t>(state >> 24);
            }
        }
    }
    return session;
}

// The dialog's first state after Process Now: the 3 x 3 mean.
void meanKernel(ImgMod& img) {
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c)
            img.FilterKernel[r][c] = 1.0f;
    }
    img.FilterDivisor = 9;
    img.FilterBias = 0;
}

// A 5 x 5 Gaussian blur with a spread of one pixel, its weights summing to about 1.
void gaussianKernel(ImgMod& img) {
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const double d2 = (r - 2) * (r - 2) + (c - 2) * (c - 2);
            img.FilterKernel[r][c] = static_cast<float>(std::exp(-d2 / 2.0) / (2.0 * M_PI));
        }
    }
    img.FilterDivisor = 1;
    img.FilterBias = 0;
}

void runCustom(benchmark::State& state, void (*kernel)(ImgMod&), std::int16_t radius) {
    auto session = pictureSession();
    kernel(session->imgMod);
    QuietEnvironment env;
    for (auto _ : state) {
        Custom(env, session->imgMod, radius, 0.0);
        benchmark::DoNotOptimize(env.picture().pixels().bits());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void rows(benchmark::State& state, void (*kernel)(ImgMod&), int radius,
          ConvolutionRows::Engine engine) {
    auto session = pictureSession();
    kernel(session->imgMod);
    ConvolutionRows engineRows(engine);
    std::vector<Rgb16> out(kSize);
    for (auto _ : state) {
        for (int y = radius; y < kSize - radius; ++y) {
            engineRows.computeRow(session->imgMod, radius, y, radius, kSize - radius - 1, out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_Custom3x3(benchmark::State& state) {
    runCustom(state, meanKernel, 1);
}
void BM_Custom5x5(benchmark::State& state) {
    runCustom(state, gaussianKernel, 2);
}
void BM_Rows5x5Vector(benchmark::State& state) {
    rows(state, gaussianKernel, 2, ConvolutionRows::Engine::Automatic);
}
void BM_Rows5x5Reference(benchmark::State& state) {
    rows(state, gaussianKernel, 2, ConvolutionRows::Engine::Reference);
}

BENCHMARK(BM_Custom3x3)->Name("run/custom3x3")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Custom5x5)->Name("run/custom5x5")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rows5x5Vector)->Name("rows/custom5x5")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rows5x5Reference)->Name("rows/custom5x5_reference")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imageproc
