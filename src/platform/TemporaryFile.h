#pragma once

#include <string>
#include <string_view>

#include "platform/Descriptor.h"

// The new file of a save while it is written. Part of the atomic writer (platform/AtomicFile.h).
namespace imageproc::detail {

// An unnamed file that cannot be had or named here: the save starts again with a named one.
inline constexpr int kCannotName = -1;

// Opens name in the folder (a descriptor of it) through the atomic writer's calls; a file it
// creates gets 0666 less the umask.
int openIn(int folder, const std::string& name, int flags);

// How this machine's temporary files start: ".imageproc-", a tag of the machine's name and a
// dash, then six letters of chance. In a folder that several machines share (NFS), each one
// clears only its own leftovers, whose locks it can trust.
const std::string& temporaryPrefix();

// Whether name is one that this machine's saves give: the prefix and six of the generator's
// letters (a-z, A-Z, 0-9), nothing more.
bool isTemporaryName(std::string_view name);

// Unnamed where the file system allows it (O_TMPFILE), so that a process killed while it writes
// leaves nothing: a new target gets it linked straight onto its own name, a replaced one gets a
// temporary name only for the instant before the rename. Otherwise named from the start.
// Whenever it has a temporary name, it holds an exclusive lock on it (flock), taken before the
// name can be seen where it can be, so that a later save can tell a killed writer's leftover from
// a live writer's file (platform/Leftovers.h). Removed unless it was linked or renamed.
class TemporaryFile {
public:
    explicit TemporaryFile(int folder) : folder_(folder) {}
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int createUnnamed();  // 0, kCannotName, or the system's reason
    int createNamed();

    // The descriptor to write to, until close(); it may be read too.
    int fd() const { return fd_.get(); }
    // The same open file, which stays open until this goes: to read the bytes back after close().
    int held() const { return held_.get(); }
    // Closes the descriptor written to, which some file systems (NFS) fail only here; the file
    // stays open, and locked, until this goes.
    int close();

    // The unnamed file at name, which must not exist: EEXIST when it does, kCannotName when the
    // file cannot be named here. Nothing is left to rename or remove afterwards.
    int linkAs(const std::string& name);
    // A temporary name for the unnamed file; nothing to do for a named one.
    int giveName();
    int renameTo(const std::string& target);

private:
    int lock();
    int link(const std::string& name);

    int folder_;
    Descriptor fd_;
    Descriptor held_;  // the same open file: holds the lock, and the file after close()
    std::string name_;
};

}  // namespace imageproc::detail
