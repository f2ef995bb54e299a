// What several jobs hold back once the disk is found full: the results from the first that found
// no room on, in order, their new outputs removed with the folders made for them, made again one
// at a time (the whole batch on a real full disk: batch-limits-test.sh full).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/FullDisk.h"
#include "support/TempFolder.h"

namespace imageproc::cli {
namespace {

using testing::TempFolder;

TEST(FullDisk, HoldsFromTheFirstFoundFullAndMakesThoseAgainInOrder) {
    TempFolder folder;
    const std::string kept = folder.file("kept.bmp"), early = folder.file("early.bmp"),
                      old = folder.file("old.bmp"), deep = folder.file("made/deeper/x.bmp");
    for (const std::string& file : {kept, early, old})
        TempFolder::write(file, "bytes");
    std::filesystem::create_directories(folder.file("made/deeper"));

    FullDisk full(false);
    EXPECT_TRUE(full.mayGive(7, 8));
    std::vector<std::string> madeAgain;
    const auto work = [&madeAgain](std::string name) {
        return [&madeAgain, name] {
            madeAgain.push_back(name);
            return JobResult{Ending::Saved, name};
        };
    };
    full.given(work("kept"), kept);
    full.given(work("full"), folder.file("full.bmp"));
    full.given(work("early"), early);
    full.given(nullptr, {});
    full.given(work("old"), old);
    full.given(work("deep"), deep);
    full.found();
    EXPECT_FALSE(full.mayGive(0, 8)) << "nothing more while the jobs run";

    EXPECT_TRUE(full.taken({Ending::Saved, "kept", false, true}));
    EXPECT_FALSE(full.holding());
    EXPECT_FALSE(full.taken({Ending::DiskFull, "no room"}));
    EXPECT_TRUE(full.holding());
    // Saved after it, in a new file: taken back.
    EXPECT_FALSE(full.taken({Ending::Saved, "early", false, true}));
    EXPECT_FALSE(full.taken({Ending::InputRefused, "a line of the list"}));
    // Written over an old file, whose bytes are gone: left, and made again all the same.
    EXPECT_FALSE(full.taken({Ending::Saved, "old", false, false}));
    EXPECT_FALSE(full.taken({Ending::NotTriedFull, {}, false, false, folder.file("made/deeper")}));
    // Nothing is removed before they are made again: a batch stopped meanwhile keeps them.
    EXPECT_TRUE(std::filesystem::exists(early));
    EXPECT_TRUE(std::filesystem::exists(folder.file("made/deeper")));

    std::vector<std::string> accounted;
    full.makeAgain([&](const JobResult& result) {
        if (accounted.empty()) {
            EXPECT_TRUE(std::filesystem::exists(kept));
            EXPECT_FALSE(std::filesystem::exists(early)) << "made again before it was taken back";
            EXPECT_TRUE(std::filesystem::exists(old));
        }
        accounted.push_back(result.lines);
    });
    EXPECT_EQ(madeAgain, (std::vector<std::string>{"full", "early", "old", "deep"}));
    EXPECT_EQ(accounted,
              (std::vector<std::string>{"full", "early", "a line of the list", "old", "deep"}));
    // The folder its job made is gone; the one above, there before and left empty, is not.
    EXPECT_FALSE(std::filesystem::exists(folder.file("made/deeper")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("made")));
    EXPECT_FALSE(full.holding());
    // From now on, one at a time, and what comes back is accounted at once.
    EXPECT_TRUE(full.mayGive(0, 8));
    EXPECT_FALSE(full.mayGive(1, 8));
    full.given(work("next"), folder.file("next.bmp"));
    EXPECT_TRUE(full.taken({Ending::DiskFull, "no room"}));
}

// One job at a time saves in order already: nothing is held, and the disk's fullness stops
// nothing that is handed out (what follows is not tried).
TEST(FullDisk, OneJobAtATimeHoldsNothing) {
    FullDisk full(true);
    full.given([] { return JobResult{Ending::Saved, {}}; }, "x.bmp");
    full.found();
    EXPECT_TRUE(full.mayGive(5, 8));
    EXPECT_TRUE(full.taken({Ending::DiskFull, "no room"}));
    EXPECT_TRUE(full.taken({Ending::NotTriedFull, {}}));
    EXPECT_FALSE(full.holding());
    EXPECT_TRUE(full.tellOnce());
    EXPECT_FALSE(full.tellOnce());
}

}  // namespace
}  // namespace imageproc::cli
