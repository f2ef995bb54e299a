#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/AtomicFile.h"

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

}  // namespace imageproc::testing
