#pragma once

#include <sys/stat.h>

#include <string>

// Where a save's bytes go: the file a path names, or the symbolic link there, which the new file
// takes the place of. Part of the atomic writer (platform/AtomicFile.h).
namespace imageproc::detail {

struct SaveTarget {
    enum class Kind {
        New,      // nothing there yet: the file is created
        Regular,  // a file to replace
        Link,     // a symbolic link: the new file takes its place, whatever it leads to
        Special,  // a FIFO, a device, a terminal: written into, never replaced
    };
    Kind kind = Kind::New;
    std::string path;  // the name the new file takes, or the stream written into
    struct stat existing {};
};

// Finds where path leads. A symbolic link is not written through: it is replaced by the new file,
// as install does, and the file it leads to (or would lead to) is left as it was, so that a link
// planted in a folder others can write sends nothing elsewhere. Only a link of the saving user's
// or root's that leads to a stream is written into: to a FIFO or a character device, or to one of
// the process's own open files (/dev/stdout, /dev/fd/N); one of those that leads to a regular
// file (standard output sent to a file) replaces that file. A folder is EISDIR; otherwise 0 or the
// system's reason.
int locateSaveTarget(const std::string& path, SaveTarget& to);

}  // namespace imageproc::detail
