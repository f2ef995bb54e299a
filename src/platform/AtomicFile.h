#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/ByteSource.h"

namespace imageproc {

// Writes bytes to path without ever leaving a half-written file there: the bytes go to a new
// file in the same folder, which gets its name only once it is whole and is then renamed over the
// old one. A replaced file keeps its mode, and its owner where the process may set it, and is
// flushed to disk before the rename; a new file is not, since it has nothing to lose. A symbolic
// link is followed, so the file it names (or would name) is written and the link stays. A target
// that exists and is no regular file (a FIFO, a device, a terminal) is written straight into.
// On failure the old file is untouched, no temporary file is left, and the result is the
// system's reason ("No space left on device"), which names no file; on success it is empty.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

// The same, for bytes a source makes.
std::string writeFileAtomically(const std::string& path, const ByteSource& bytes);

namespace detail {

// The system calls of the save that tests replace, to make them fail or to watch them.
struct AtomicFileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
};

// The calls every save makes; the system's own unless a test has replaced them.
AtomicFileCalls& atomicFileCalls();

}  // namespace detail
}  // namespace imageproc
