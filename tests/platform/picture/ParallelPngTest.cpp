// The PNG deflated in bands on several threads: one valid stream with the picture's pixels,
// the same bytes however many threads make it and however the rows are handed over, and about
// the size of libspng's.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "RowPictures.h"

namespace imageproc::codecs {
namespace {

struct Run {
    int threads;
    int band;  // rows handed over at a time
};

void PrintTo(const Run& r, std::ostream* out) {
    *out << r.threads << " threads, bands of " << r.band;
}

class ParallelPng : public ::testing::TestWithParam<Run> {
protected:
    // Not tiny: several of the encoder's own bands, the last one short.
    static void SetUpTestSuite() {
        fillNoiseAndGradients(picture, 1500, 1000);
        RowWriteResult failure;
        reference = writtenByRows(RowFormat::Png, picture, 1000, failure, 2);
        ASSERT_TRUE(failure.ok()) << failure.reason;
    }
    static void TearDownTestSuite() { picture = PixelBuffer(); }

    static PixelBuffer picture;
    static std::string reference;  // on two threads, every row at once
};

PixelBuffer ParallelPng::picture;
std::string ParallelPng::reference;

TEST_P(ParallelPng, GivesBackThePixelsInTheSameBytes) {
    RowWriteResult failure;
    const std::string file =
        writtenByRows(RowFormat::Png, picture, GetParam().band, failure, GetParam().threads);
    ASSERT_TRUE(failure.ok()) << failure.reason;
    std::string why;
    EXPECT_TRUE(decodesTo(file, picture, why)) << why;
    EXPECT_TRUE(file == reference) << file.size() << " bytes, on two threads " << reference.size();
}

INSTANTIATE_TEST_SUITE_P(Runs, ParallelPng,
                         ::testing::Values(Run{2, 1}, Run{3, 37}, Run{4, 1000}, Run{8, 7},
                                           Run{16, 250}));

TEST(ParallelPngSize, StaysWithinTwoPercentOfLibspngs) {
    PixelBuffer picture;
    fillNoiseAndGradients(picture, 1500, 1000);
    RowWriteResult failure;
    const std::string parallel = writtenByRows(RowFormat::Png, picture, 64, failure, 4);
    ASSERT_TRUE(failure.ok()) << failure.reason;
    const Encoded whole = encodePng(viewOf(picture));
    ASSERT_TRUE(whole.ok()) << whole.reason;
    const double ratio =
        static_cast<double>(parallel.size()) / static_cast<double>(whole.bytes.size());
    EXPECT_LT(ratio, 1.02) << parallel.size() << " bytes, libspng's " << whole.bytes.size();
    EXPECT_GT(ratio, 0.98) << parallel.size() << " bytes, libspng's " << whole.bytes.size();
}

// Pictures of one row, one column and one band's height, where bands meet the picture's edges.
TEST(ParallelPngShapes, GiveBackThePixels) {
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 3000}, {4000, 1}, {87, 3013}}) {
        PixelBuffer picture;
        fillNoiseAndGradients(picture, width, height);
        RowWriteResult failure;
        const std::string file = writtenByRows(RowFormat::Png, picture, 100, failure, 3);
        ASSERT_TRUE(failure.ok()) << failure.reason;
        std::string why;
        EXPECT_TRUE(decodesTo(file, picture, why)) << width << " x " << height << ": " << why;
    }
}

}  // namespace
}  // namespace imageproc::codecs
