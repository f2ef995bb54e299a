#include "platform/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>

#include "platform/Descriptor.h"
#include "platform/TemporaryFile.h"

namespace imageproc::detail {

namespace {

std::mutex clearedMutex;
std::set<std::pair<dev_t, ino_t>> cleared;

// Whether the folder is to be looked through now: once a process for each folder.
bool firstLook(int folder) {
    struct stat info {};
    if (::fstat(folder, &info) != 0) return false;
    const std::lock_guard lock(clearedMutex);
    return cleared.insert({info.st_dev, info.st_ino}).second;
}

// A leftover is at least this old: a file written to within it is left alone, in case a live
// process that takes no flock (another program, a hand copy) still writes it.
constexpr time_t kLeftoverAge = 10 * 60;

// What a leftover of ours must be, by its entry or its open file: a regular file of the saving
// user's with this one name, written to long enough ago.
bool mayBeLeftover(const struct stat& info) {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
           info.st_mtim.tv_sec <= now.tv_sec - kLeftoverAge;
}

// Opens the entry to lock it; a file this process may only write is opened for writing. Never
// follows a link, never waits.
Descriptor openEntry(int listing, const char* name) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(::openat(listing, name, O_RDONLY | kFlags));
    if (!fd.valid() && errno == EACCES) fd.reset(::openat(listing, name, O_WRONLY | kFlags));
    return fd;
}

// Whether a process holds a POSIX lock (fcntl, lockf) on any part of the file: its own lock, not
// flock, which the saves take.
bool posixLocked(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        // A kernel older than open file description locks asks the classic way.
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) != 0) return true;
    }
    return probe.l_type != F_UNLCK;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void removeIfAbandoned(int listing, const char* name) {
    // Looked at before it is opened: a FIFO opened for reading would let its writer go on.
    struct stat entry {};
    if (::fstatat(listing, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !mayBeLeftover(entry)) return;
    const Descriptor fd = openEntry(listing, name);
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !sameFile(opened, entry) ||
        !mayBeLeftover(opened) || posixLocked(fd.get()))
        return;
    // A live writer holds the lock; a killed one lost it with its process.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    // Still the file that was locked, not one put under the name since.
    struct stat named {};
    if (::fstatat(listing, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, opened))
        return;
    ::unlinkat(listing, name, 0);
}

}  // namespace

void removeAbandonedTemporaries(int folder) {
    if (!firstLook(folder)) return;
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (isTemporaryName(entry->d_name)) removeIfAbandoned(listing, entry->d_name);
    }
    ::closedir(entries);
}

void forgetClearedFolders() {
    const std::lock_guard lock(clearedMutex);
    cleared.clear();
}

}  // namespace imageproc::detail
