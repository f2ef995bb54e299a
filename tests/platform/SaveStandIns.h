#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"
#include "support/TempFolder.h"

// What the tests of the atomic writer share: the system's calls, kept while a test replaces
// some of them, and the stand-ins that pass on to them.
namespace imageproc::testing {

inline detail::AtomicFileCalls systemCalls;

// A file system that refuses unnamed files (O_TMPFILE).
inline int refuseUnnamed(int folder, const char* name, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return systemCalls.openat(folder, name, flags, mode);
}

// What a test reads of a save: empty when it was written, otherwise the reason, marked where
// the file holds the new bytes all the same.
inline std::string save(const std::string& path, std::string_view bytes) {
    const WriteResult result = writeFileAtomically(path, bytes);
    switch (result.state) {
        case WriteResult::State::Written:
            return result.reason.empty() ? "" : "written, with a reason: " + result.reason;
        case WriteResult::State::NotWritten:
            return result.reason.empty() ? "not written, without a reason" : result.reason;
        case WriteResult::State::NotDurable:
            return "written, not durable: " + result.reason;
    }
    return "no state";
}

inline bool unnamedFilesWork(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// A folder of its own for each test, and the system's calls put back after it.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override { systemCalls = detail::atomicFileCalls(); }
    void TearDown() override { detail::atomicFileCalls() = systemCalls; }

    std::string path(const std::string& name) const { return folder_.file(name); }

    // Every name in the folder, those in subfolders as "sub/name", sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path()))
            names.push_back(entry.path().lexically_relative(folder_.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    bool isLink(const std::string& name) const {
        struct stat info {};
        return ::lstat(path(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
        return info.st_mode & 07777;
    }

    TempFolder folder_;
};

}  // namespace imageproc::testing
