#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace imageproc::cli {

// A file as the system knows it, by its device and inode, whatever name or link reaches it: how
// a run tells that an output would write over a file it reads (a picture, a filter file, the
// list of inputs), so that the file is refused as an output instead.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;

    // The regular file open on fd; none for a pipe, a terminal, a device, or a closed fd.
    static std::optional<FileIdentity> openOn(int fd);
    // The regular file a path names, through its links; standard input's own (through fd 0)
    // for the path a picture on standard input is read by.
    static std::optional<FileIdentity> at(const std::string& path);
    // The file an output would be written into: what the name holds now (any kind of file), or
    // standard output's for "-"; none where nothing is there yet.
    static std::optional<FileIdentity> ofOutput(const std::string& output);
};

}  // namespace imageproc::cli
