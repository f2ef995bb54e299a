#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "filters/Colour.h"
#include "filters/Progress.h"

namespace imageproc {
namespace {

struct SplitCase {
    gdi::COLORREF colour;
    Rgb16 channels;
};
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << std::hex << "0x" << c.colour;
}

class ColourSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ColourSplit, GivesRedGreenAndBlue) {
    const Rgb16 got = splitColour(GetParam().colour);
    EXPECT_EQ(got, GetParam().channels) << got.c[0] << ", " << got.c[1] << ", " << got.c[2];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColourSplit,
    ::testing::Values(SplitCase{0x00000000, {{0, 0, 0}}},
                      SplitCase{0x00563412, {{0x12, 0x34, 0x56}}},
                      SplitCase{0x00FFFFFF, {{255, 255, 255}}},
                      SplitCase{0x000000FF, {{255, 0, 0}}}, SplitCase{0x0000FF00, {{0, 255, 0}}},
                      SplitCase{0x00FF0000, {{0, 0, 255}}},
                      // "No pixel": the remainders keep the sign.
                      SplitCase{-1, {{-1, -1, 255}}},
                      SplitCase{std::numeric_limits<std::int32_t>::min(), {{0, 0, 0}}},
                      SplitCase{-256, {{0, -1, 255}}}));

struct ProgressCase {
    std::int32_t row;
    std::int16_t height;
    float value;
};
void PrintTo(const ProgressCase& c, std::ostream* os) {
    *os << "row " << c.row << " of " << c.height;
}

class ProgressValue : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressValue, IsTheShareOfRowsDone) {
    EXPECT_EQ(progressValue(GetParam().row, GetParam().height), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressValue,
    ::testing::Values(ProgressCase{0, 800, 0.0f}, ProgressCase{799, 800, 100.0f},
                      ProgressCase{1, 4, static_cast<float>(100.0 / 3)},
                      ProgressCase{400, 800, static_cast<float>(40000.0 / 799)},
                      ProgressCase{0, 2, 0.0f}, ProgressCase{1, 2, 100.0f},
                      ProgressCase{0, 1, 100.0f},  // no divisor: the one row is all
                      // A picture opened inside the pump shrank the height under the loop.
                      ProgressCase{30, 10, 100.0f}, ProgressCase{3, 0, 0.0f}));

}  // namespace
}  // namespace imageproc
