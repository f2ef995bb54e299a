// The library for programs as the Python module calls it: a packed RGB array of noise through
// api::run into another, the array rows' conversions included: api/<command>/<width>x<height>/
// <threads>.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "api/Imageproc.h"

namespace imageproc {
namespace {

void runCommand(benchmark::State& state, api::Command command) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const std::size_t bytes = std::size_t{3} * static_cast<std::size_t>(width) * height;
    std::vector<std::uint8_t> in(bytes), out(bytes);
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : in) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    api::Options options;
    options.threads = static_cast<int>(state.range(2));
    const api::RgbView view = api::RgbView::packed(in.data(), width, height);
    for (auto _ : state) {
        const api::RunResult ran = api::run(view, {command}, out.data(), options);
        if (!ran.failure.ok()) state.SkipWithError(ran.failure.reason.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
}

void registerAll() {
    api::Kernel gaussian;  // 5 x 5 whole weights, divided by their sum: the integer form
    gaussian.size = 5;
    constexpr double kRow[5] = {1, 2, 3, 2, 1};
    for (const double r : kRow) {
        for (const double c : kRow)
            gaussian.weights.push_back(r * c);
    }
    gaussian.divisor = 81;
    const struct {
        const char* name;
        api::Command command;
    } commands[] = {
        {"api/smooth", {"smooth", {}, {}}},
        {"api/custom5x5", {"custom", gaussian, {}}},
    };
    for (const auto& c : commands) {
        benchmark::RegisterBenchmark(c.name, runCommand, c.command)
            ->Args({800, 800, 1})
            ->Args({6000, 4000, 1})
            ->Args({6000, 4000, 8})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace imageproc
