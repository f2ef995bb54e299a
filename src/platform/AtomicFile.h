#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/ByteSource.h"

namespace imageproc {

// How a save ended. The reason never names the file: whoever reports it does.
struct WriteResult {
    enum class State {
        Written,
        NotWritten,  // nothing written: an old file is as it was, no temporary file is left
        // The file holds the new bytes, but its folder could not be flushed to disk after the
        // rename, so a crash soon after could still bring the old file back.
        NotDurable,
    };
    State state = State::Written;
    std::string reason;  // the system's reason ("No space left on device"); empty when written
    // The system's error number behind the reason (ENOSPC); 0 when written, or when the save
    // was refused before any system call (a file without a name).
    int error = 0;

    bool written() const { return state == State::Written; }
    // The words a user reads for it, with the file's name: "Cannot write PATH: reason", or
    // "PATH was written, but ..." for a file that holds the new bytes; empty when written.
    std::string messageFor(const std::string& path) const;
    // The same without the file's name, for a line that names it first: the reason, or
    // "written, but ..." for a file that holds the new bytes; empty when written.
    std::string withoutName() const;
};

// Writes bytes to path without ever leaving a half-written file there: the bytes go to a new
// file in the same folder, which gets its name only once it is whole and is then renamed over the
// old one. A replaced file keeps its mode, and its owner where the process may set it, and is
// flushed to disk before the rename; a new file is not, since it has nothing to lose. A symbolic
// link is not written through: the new file takes its name, and whatever it led to is left as it
// was (SaveTarget.h says which links of one's own to a stream are written into). A target that
// exists and is no regular file (a FIFO, a device, a terminal) is written into, once the bytes
// are whole. One use of OutputFile (OutputFile.h), where "-" names a file.
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

// The same, for bytes a source makes.
WriteResult writeFileAtomically(const std::string& path, const ByteSource& bytes);

namespace detail {

// The system calls of the save that tests replace, to make them fail or to watch them.
struct AtomicFileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*openat)(int folder, const char* name, int flags, mode_t mode);
    int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
};

// The calls every save makes; the system's own unless a test has replaced them.
AtomicFileCalls& atomicFileCalls();

}  // namespace detail
}  // namespace imageproc
