// The band pipeline on pictures larger than the desktop's store, against the model's tables:
// every command alone and two chains, on whole pictures by their digest and a few pixels at
// several band heights, and on a 5000 x 4000 picture at chosen pixels.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "pipeline/LargePictureTables.h"
#include "pipeline/PatternRows.h"
#include "pipeline/Pipeline.h"

namespace imageproc {
namespace testing {

// The cases as their names say them, in place of their bytes.
void PrintTo(const WholePicture& picture, std::ostream* out) {
    *out << picture.width << " x " << picture.height << ", " << picture.plan;
}
void PrintTo(const PlacedColours& colours, std::ostream* out) {
    *out << kLargeWidth << " x " << kLargeHeight << ", " << colours.plan;
}

}  // namespace testing

namespace {

using testing::DigestRowEncoder;

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The plan run over patternPicture(width, height, kLargeSeed) in bands of bandRows (0: the
// pipeline's own choice), into `out`.
void runPlanOn(DigestRowEncoder& out, int width, int height, const char* plan, int bandRows) {
    testing::PatternRowDecoder in(width, height, testing::kLargeSeed);
    const auto result = pipeline::runPlan(in, out, testing::planNamed(plan), {bandRows});
    EXPECT_TRUE(result.ok()) << result.read.reason << result.written.reason;
    EXPECT_TRUE(out.finished());
}

std::string caseName(int width, int height, const char* plan) {
    std::string name = std::to_string(width) + "x" + std::to_string(height) + "_";
    for (const char* c = plan; *c != '\0'; ++c) {
        if (*c != ' ') name += *c == ',' ? '_' : *c;
    }
    return name;
}

class WholePictures : public ::testing::TestWithParam<testing::WholePicture> {};

TEST_P(WholePictures, GiveTheModelsDigestAndPixelsAtEveryBandHeight) {
    const testing::WholePicture& picture = GetParam();
    std::vector<DigestRowEncoder::Place> kept;
    for (const testing::TablePixel& pixel : picture.pixels)
        kept.emplace_back(pixel.x, pixel.y);
    for (const int bandRows : {1, 7, 0}) {
        SCOPED_TRACE("in bands of " + std::to_string(bandRows));
        DigestRowEncoder out(picture.width, picture.height, kept);
        runPlanOn(out, picture.width, picture.height, picture.plan, bandRows);
        for (const testing::TablePixel& pixel : picture.pixels) {
            EXPECT_EQ(hex(out.pixel(pixel.x, pixel.y)), hex(pixel.rgb))
                << "at (" << pixel.x << ", " << pixel.y << ")";
        }
        EXPECT_EQ(hex(out.digest()), hex(picture.digest));
    }
}

INSTANTIATE_TEST_SUITE_P(Model, WholePictures, ::testing::ValuesIn(testing::kWholePictures),
                         [](const auto& info) {
                             return caseName(info.param.width, info.param.height, info.param.plan);
                         });

// In the sanitizer build a 5000 x 4000 run takes long: there the picture goes through at the
// pipeline's own band height alone.
std::vector<int> largeBandHeights() {
    if (IMAGEPROC_SANITIZED) return {0};
    return {7, 0};
}

class LargePicture : public ::testing::TestWithParam<testing::PlacedColours> {};

TEST_P(LargePicture, GivesTheModelsColoursAtTheChosenPixels) {
    const testing::PlacedColours& expected = GetParam();
    std::vector<DigestRowEncoder::Place> kept;
    for (const testing::Place& place : testing::kLargePlaces)
        kept.emplace_back(place.x, place.y);
    for (const int bandRows : largeBandHeights()) {
        SCOPED_TRACE("in bands of " + std::to_string(bandRows));
        DigestRowEncoder out(testing::kLargeWidth, testing::kLargeHeight, kept);
        runPlanOn(out, testing::kLargeWidth, testing::kLargeHeight, expected.plan, bandRows);
        for (int i = 0; i < testing::kLargePlaceCount; ++i) {
            const testing::Place place = testing::kLargePlaces[i];
            EXPECT_EQ(hex(out.pixel(place.x, place.y)), hex(expected.colours[i]))
                << "at (" << place.x << ", " << place.y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Model, LargePicture, ::testing::ValuesIn(testing::kLargePictures),
                         [](const auto& info) {
                             return caseName(testing::kLargeWidth, testing::kLargeHeight,
                                             info.param.plan);
                         });

}  // namespace
}  // namespace imageproc
