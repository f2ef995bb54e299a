// Pixelize's discs found on several threads, in chunks of the draw sequence: every band's list is
// the one a single thread finds, disc for disc and in the same order.

#include <gtest/gtest.h>

#include "pipeline/Discs.h"
#include "platform/Random.h"

namespace imageproc {
namespace {

TEST(DiscBands, AnyNumberOfThreadsFindsTheDiscsOfOneInTheSameOrder) {
    // A million discs: enough for several chunks; drawn from a sequence already moved on.
    Random start;
    start.advance(12345);
    const pipeline::DiscBands one(3000, 3000, 64, start, 1);
    for (const int threads : {2, 3, 7}) {
        const pipeline::DiscBands several(3000, 3000, 64, start, threads);
        std::size_t discs = 0;
        for (std::int32_t band = 0; band < (3000 + 63) / 64; ++band) {
            ASSERT_EQ(several.discsIn(band), one.discsIn(band)) << "band " << band;
            for (std::size_t i = 0; i < one.discsIn(band); ++i)
                ASSERT_EQ(several.packed(band, i), one.packed(band, i)) << band << ", " << i;
            discs += one.discsIn(band);
        }
        // Every disc is in the list of each band it covers: a million of them, a few in two.
        EXPECT_GT(discs, 1'000'000u);
        EXPECT_LT(discs, 1'200'000u);
    }
}

}  // namespace
}  // namespace imageproc
