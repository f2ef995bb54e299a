#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "SaveStandIns.h"
#include "platform/AtomicFile.h"
#include "platform/Leftovers.h"
#include "support/TempFolder.h"

namespace imageproc {

// What the tests of the leftovers share: a folder of their own, the system's calls put back
// after each test, every folder looked through again at each save. They live in one file per
// behaviour: a killed save's leftover, the entries the sweep takes and leaves.
class LeftoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::systemCalls = detail::atomicFileCalls();
        detail::forgetClearedFolders();
    }
    void TearDown() override { detail::atomicFileCalls() = testing::systemCalls; }

    std::string path(const std::string& name) const { return folder_.file(name); }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // As a file written to eleven minutes ago: old enough to be a leftover.
    void backdate(const std::string& name) const {
        timespec now{};
        ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
        const timespec times[2] = {{now.tv_sec - 11 * 60, 0}, {now.tv_sec - 11 * 60, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    }

    // A save of another file into the folder, as the next run makes it.
    void saveAnother(const std::string& name) {
        detail::forgetClearedFolders();
        EXPECT_EQ(testing::save(path(name), "another"), "");
    }

    testing::TempFolder folder_;
};

}  // namespace imageproc
