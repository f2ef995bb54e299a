// The band pipeline as imageproc-cli runs it, from rows in memory to rows in memory, so that the
// figures are the pipeline's and its rules', not a codec's:
// pipeline/<plan>/<width>x<height>/<threads>.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/Pipeline.h"
#include "platform/picture/RowDecoder.h"
#include "platform/picture/RowEncoder.h"

namespace imageproc {
namespace {

// The same rows of a noisy picture over and over, made once.
class RepeatedRows final : public codecs::RowDecoder {
public:
    RepeatedRows(int width, int height) : row_(static_cast<std::size_t>(width)) {
        width_ = width;
        height_ = height;
        std::uint32_t state = 12345;
        for (std::uint32_t& pixel : row_) {
            state = state * 1664525u + 1013904223u;
            pixel = 0xFF000000u | (state >> 8);
        }
    }
    codecs::DecodeResult readRows(std::uint32_t* out, std::ptrdiff_t stride, int count) override {
        for (int i = 0; i < count; ++i)
            std::copy(row_.begin(), row_.end(), out + i * stride);
        return codecs::DecodeResult::ok();
    }
    codecs::DecodeResult finish() override { return codecs::DecodeResult::ok(); }

private:
    std::vector<std::uint32_t> row_;
};

// Takes the rows and keeps one pixel of each, so that nothing is optimised away.
class DroppedRows final : public codecs::RowEncoder {
public:
    codecs::RowWriteResult writeRows(const std::uint32_t* rows, std::ptrdiff_t stride,
                                     int count) override {
        for (int i = 0; i < count; ++i)
            seen_ ^= rows[i * stride];
        benchmark::DoNotOptimize(seen_);
        return {};
    }
    codecs::RowWriteResult finish() override { return {}; }

private:
    std::uint32_t seen_ = 0;
};

void runPipeline(benchmark::State& state, std::vector<pipeline::Step> plan) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    pipeline::PipelineOptions options;
    options.threads = static_cast<int>(state.range(2));
    for (auto _ : state) {
        RepeatedRows in(width, height);
        DroppedRows out;
        const pipeline::PipelineResult result = pipeline::runPlan(in, out, plan, options);
        if (!result.ok()) state.SkipWithError("the pipeline failed");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
}

// Custom Filter with a 5 x 5 Gaussian of whole weights, divided by their sum: the integer form.
pipeline::Step gaussian5x5() {
    pipeline::Step step{pipeline::StepKind::Custom};
    constexpr float kRow[5] = {1, 2, 3, 2, 1};
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c)
            step.kernel.FilterKernel[r][c] = kRow[r] * kRow[c];
    }
    step.kernel.FilterDivisor = 81;
    step.radius = 2;
    return step;
}

void registerAll() {
    using pipeline::Step;
    using pipeline::StepKind;
    const struct {
        const char* name;
        std::vector<Step> plan;
    } plans[] = {
        {"pipeline/smooth", {Step{StepKind::Smooth}}},
        {"pipeline/diffuse", {Step{StepKind::Diffuse}}},
        {"pipeline/pixelize", {Step{StepKind::Pixelize}}},
        {"pipeline/custom5x5", {gaussian5x5()}},
        {"pipeline/smooth,pixelize,emboss",
         {Step{StepKind::Smooth}, Step{StepKind::Pixelize}, Step{StepKind::Emboss}}},
    };
    for (const auto& p : plans) {
        benchmark::RegisterBenchmark(p.name, runPipeline, p.plan)
            ->Args({800, 800, 1})
            ->Args({6000, 4000, 1})
            ->Args({6000, 4000, 4})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace imageproc
