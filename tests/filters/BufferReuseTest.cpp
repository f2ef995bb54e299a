#include <gtest/gtest.h>

#include "FilterCases.h"
#include "support/Program.h"

namespace imageproc::testing {
namespace {

class BufferReuse : public ::testing::TestWithParam<FilterCase> {};

// Open Image reuses the memory of the picture before, and a run the memory of the run before.
// A small picture opened after a large one, and a run over it, must not show a pixel of the
// large one: the picture, the store within the image and the run's output are those of a
// program that opened only the small one.
TEST_P(BufferReuse, ASmallPictureAfterALargeOneShowsNothingOfIt) {
    const QImage large = patternPicture(90, 70, 7);
    const QImage small = patternPicture(23, 17, 3);

    Program reused;
    reused.open(large);
    GetParam().command(reused.host, *reused.session);
    reused.open(small);
    Program fresh;
    fresh.open(small);
    // Diffuse on the large picture drew from the sequence; only the memory may differ.
    while (fresh.session->random.drawn() < reused.session->random.drawn())
        fresh.session->random.next();
    EXPECT_EQ(firstDifference(reused.picture(), fresh.picture()), "");

    GetParam().command(reused.host, *reused.session);
    GetParam().command(fresh.host, *fresh.session);
    EXPECT_EQ(firstDifference(reused.picture(), fresh.picture()), "");
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            ASSERT_EQ(reused.img().PixelStore[y][x], fresh.img().PixelStore[y][x])
                << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, BufferReuse, ::testing::ValuesIn(frameFilters()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace imageproc::testing
