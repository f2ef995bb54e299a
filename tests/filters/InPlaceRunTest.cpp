// A run whose surroundings promise that nothing looks at the picture meanwhile (the batch front
// end) paints the picture directly instead of a work surface: the picture it leaves, and the
// conversation with the surroundings, must be those of a run with a work surface.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FilterCases.h"
#include "platform/picture/PixelBuffer.h"
#include "support/Program.h"

namespace imageproc::testing {
namespace {

struct Scene {
    const char* name;
    std::function<void(Program&)> prepare;  // what the program shows and holds before the run
};

std::vector<Scene> scenes() {
    std::vector<Scene> all;
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{
             {23, 17}, {1, 1}, {2, 6}, {3, 3}, {4, 5}, {5, 5}, {6, 4}, {7, 9}, {800, 3}}) {
        all.push_back(
            {"opened", [width, height](Program& p) { p.open(patternPicture(width, height)); }});
    }
    // No image in the store, whatever the picture box shows.
    all.push_back({"at start", [](Program&) {}});
    all.push_back({"refused", [](Program& p) { p.open(patternPicture(801, 10)); }});
    // A picture that is not the image in the store: larger, and smaller, than it.
    all.push_back({"larger picture", [](Program& p) {
                       p.open(patternPicture(12, 9));
                       give(p.host.picture(), patternPicture(20, 16, 5));
                   }});
    all.push_back({"smaller picture", [](Program& p) {
                       p.open(patternPicture(12, 9));
                       give(p.host.picture(), patternPicture(8, 7, 5));
                   }});
    return all;
}

class InPlaceRuns : public ::testing::TestWithParam<FilterCase> {};

INSTANTIATE_TEST_SUITE_P(All, InPlaceRuns, ::testing::ValuesIn(frameFilters()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(InPlaceRuns, LeaveThePictureAWorkSurfaceWouldHaveLeft) {
    for (const Scene& scene : scenes()) {
        Program watched;
        scene.prepare(watched);
        const int width = watched.picture().width(), height = watched.picture().height();
        SCOPED_TRACE(std::string(scene.name) + " " + std::to_string(width) + " x " +
                     std::to_string(height));
        Program unwatched;
        unwatched.host.unobservedRuns = true;
        scene.prepare(unwatched);
        watched.forget();
        unwatched.forget();

        GetParam().command(watched.host, *watched.session);
        GetParam().command(unwatched.host, *unwatched.session);
        EXPECT_EQ(firstDifference(unwatched.picture(), watched.picture()), "");
        EXPECT_EQ(unwatched.host.events, watched.host.events);
        EXPECT_EQ(unwatched.session->random.drawn(), watched.session->random.drawn());
    }
}

// The point of it: once the picture is open, a run takes no work surface at all, where one with
// the work surface takes one (the first time; later runs reuse its memory).
TEST_P(InPlaceRuns, TakeNoWorkSurface) {
    for (const bool unobserved : {false, true}) {
        Program program;
        program.host.unobservedRuns = unobserved;
        program.open(patternPicture(40, 30));
        const std::uint64_t before = PixelBuffer::allocationCount();
        GetParam().command(program.host, *program.session);
        EXPECT_EQ(PixelBuffer::allocationCount() - before, unobserved ? 0u : 1u)
            << (unobserved ? "unobserved" : "watched");
    }
}

}  // namespace
}  // namespace imageproc::testing
