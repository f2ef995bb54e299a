#pragma once

#include <sys/stat.h>

#include <string>

// Where a save's bytes go: the file a path names, behind any symbolic links. Part of the atomic
// writer (platform/AtomicFile.h).
namespace imageproc::detail {

struct SaveTarget {
    enum class Kind {
        New,      // nothing there yet: the file is created
        Regular,  // a file to replace
        Special,  // a FIFO, a device, a terminal: written into, never replaced
    };
    Kind kind = Kind::New;
    std::string path;  // the file itself, behind any symbolic link
    struct stat existing {};
};

// Finds where path leads. A link to a file gives the file, which is replaced so that the link
// stays; a chain of links that leads nowhere gives the name it ends in, which is created, as cp
// does. A folder is EISDIR, a link loop ELOOP; otherwise 0 or the system's reason.
int locateSaveTarget(const std::string& path, SaveTarget& to);

}  // namespace imageproc::detail
