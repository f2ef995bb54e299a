// The band pipeline against the menu commands: for every command and for random chains, on
// pictures up to 800 x 800, the pipeline's bytes at any band height are those the commands
// leave on Picture1 when they run one after the other from a program start.

#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <string>
#include <vector>

#include "commands/Commands.h"
#include "filters/Custom.h"
#include "pipeline/MemoryRows.h"
#include "pipeline/Pipeline.h"
#include "support/Program.h"
#include "support/QtPixels.h"

namespace imageproc {
namespace {

using pipeline::Step;
using pipeline::StepKind;
using testing::Program;

QImage noise(int width, int height, unsigned seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    }
    return picture;
}

Step customStep(std::mt19937& random) {
    static constexpr float kWeights[] = {-2.0f, -1.0f, -0.5f, 0.0f, 0.25f, 1.0f, 2.0f, 3.0f};
    static constexpr std::int16_t kDivisors[] = {1, 3, 7, 9, -2};
    static constexpr std::int16_t kBiases[] = {-20, 0, 10};
    Step step{StepKind::Custom};
    for (auto& row : step.kernel.FilterKernel) {
        for (float& w : row)
            w = kWeights[random() % std::size(kWeights)];
    }
    step.kernel.FilterDivisor = kDivisors[random() % std::size(kDivisors)];
    step.kernel.FilterBias = kBiases[random() % std::size(kBiases)];
    step.radius = static_cast<std::int16_t>(1 + random() % 2);
    return step;
}

// What the menu commands leave on Picture1.
QImage byCommands(const QImage& picture, const std::vector<Step>& steps) {
    Program program;
    program.open(picture);
    for (const Step& step : steps) {
        Host& host = program.host;
        Session& session = *program.session;
        Outcome ran;
        switch (step.kind) {
            case StepKind::Smooth:
                ran = commands::ProcessSmooth(host, session);
                break;
            case StepKind::Sharpen:
                ran = commands::ProcessSharpen(host, session);
                break;
            case StepKind::Emboss:
                ran = commands::ProcessEmboss(host, session);
                break;
            case StepKind::Diffuse:
                ran = commands::ProcessDiffuse(host, session);
                break;
            case StepKind::Pixelize:
                ran = commands::ProcessPixelize(host, session);
                break;
            case StepKind::Solarize:
                ran = commands::ProcessSolarize(host, session);
                break;
            case StepKind::Custom:
                // What Process Now leaves in the shared state, then the command's run.
                program.img().FilterKernel = step.kernel.FilterKernel;
                program.img().FilterDivisor = step.kernel.FilterDivisor;
                program.img().FilterBias = step.kernel.FilterBias;
                ran = Custom(host, program.img(), step.radius, 0.0);
                break;
        }
        EXPECT_TRUE(ran.isDone()) << ran.reason;
    }
    return program.picture();
}

QImage byBands(const QImage& picture, const std::vector<Step>& steps, int bandRows, int threads) {
    const PixelBuffer pixels = testing::pixelsOf(picture);
    testing::MemoryRowDecoder in(pixels);
    testing::MemoryRowEncoder out(pixels.width(), pixels.height());
    const auto result = pipeline::runPlan(in, out, steps, {bandRows, threads, {}});
    EXPECT_TRUE(result.ok()) << result.read.reason << result.written.reason;
    EXPECT_TRUE(out.finished());
    return testing::imageOf(out.picture());
}

// The same from rows that each painter reads and writes itself.
QImage byBandsAnywhere(const QImage& picture, const std::vector<Step>& steps, int bandRows,
                       int threads) {
    const PixelBuffer pixels = testing::pixelsOf(picture);
    testing::AnywhereRowDecoder in(pixels);
    testing::AnywhereRowEncoder out(pixels.width(), pixels.height());
    const auto result = pipeline::runPlan(in, out, steps, {bandRows, threads, {}});
    EXPECT_TRUE(result.ok()) << result.read.reason << result.written.reason;
    return testing::imageOf(out.picture());
}

std::string describe(const std::vector<Step>& steps) {
    static constexpr const char* kNames[] = {"smooth",   "sharpen",  "emboss", "diffuse",
                                             "pixelize", "solarize", "custom"};
    std::string text;
    for (const Step& step : steps) {
        text += kNames[static_cast<int>(step.kind)];
        if (step.kind == StepKind::Custom) text += step.radius == 1 ? "3x3" : "5x5";
        text += ' ';
    }
    return text;
}

void expectSameAtEveryBandHeight(const QImage& picture, const std::vector<Step>& steps) {
    const QImage expected = byCommands(picture, steps);
    for (const int bandRows : {1, 2, 7, 64, picture.height()}) {
        EXPECT_EQ(testing::firstDifference(byBands(picture, steps, bandRows, 1), expected), "")
            << describe(steps) << "on " << picture.width() << " x " << picture.height()
            << " in bands of " << bandRows;
    }
    // Bands painted on several threads at once, in bands of at least twice the rows they read
    // around them.
    for (const int bandRows : {1, 16}) {
        EXPECT_EQ(testing::firstDifference(byBands(picture, steps, bandRows, 3), expected), "")
            << describe(steps) << "on " << picture.width() << " x " << picture.height()
            << " in bands of " << bandRows << " on 3 threads";
        EXPECT_EQ(testing::firstDifference(byBandsAnywhere(picture, steps, bandRows, 3), expected),
                  "")
            << describe(steps) << "on " << picture.width() << " x " << picture.height()
            << " in bands of " << bandRows << " on 3 threads, read and written by the painters";
    }
}

std::vector<Step> everyCommand(std::mt19937& random) {
    std::vector<Step> steps;
    for (const StepKind kind : {StepKind::Smooth, StepKind::Sharpen, StepKind::Emboss,
                                StepKind::Diffuse, StepKind::Pixelize, StepKind::Solarize})
        steps.push_back({kind});
    steps.push_back(customStep(random));
    return steps;
}

std::vector<Step> randomChain(std::mt19937& random) {
    std::vector<Step> chain;
    const auto length = 2 + random() % 3;
    for (unsigned i = 0; i < length; ++i) {
        const auto kind = static_cast<StepKind>(random() % 7);
        chain.push_back(kind == StepKind::Custom ? customStep(random) : Step{kind});
    }
    return chain;
}

struct Size {
    int width;
    int height;
};

class BandsMatchCommands : public ::testing::TestWithParam<Size> {};

// Every command alone, and random chains, from the smallest pictures (no interior, one pixel
// of it, Diffuse's single pixel) to a wide and a tall one.
TEST_P(BandsMatchCommands, ForEveryCommandAndRandomChains) {
    const auto [width, height] = GetParam();
    std::mt19937 random(static_cast<unsigned>(width * 1000 + height));
    const QImage picture = noise(width, height, random());
    for (const Step& step : everyCommand(random))
        expectSameAtEveryBandHeight(picture, {step});
    for (int i = 0; i < 6; ++i)
        expectSameAtEveryBandHeight(picture, randomChain(random));
}

INSTANTIATE_TEST_SUITE_P(Sizes, BandsMatchCommands,
                         ::testing::Values(Size{1, 1}, Size{2, 5}, Size{3, 3}, Size{4, 9},
                                           Size{5, 5}, Size{6, 7}, Size{13, 9}, Size{40, 33},
                                           Size{130, 71}, Size{799, 6}, Size{5, 300}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The largest picture the desktop takes: its discs reach past the store's last row and column.
TEST(BandsMatchCommandsAt800, EveryCommandInOneChainAndPixelizeAlone) {
    std::mt19937 random(800);
    const QImage picture = noise(800, 800, random());
    expectSameAtEveryBandHeight(picture, everyCommand(random));
    expectSameAtEveryBandHeight(picture, {Step{StepKind::Pixelize}, Step{StepKind::Diffuse}});
}

}  // namespace
}  // namespace imageproc
