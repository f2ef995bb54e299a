#include "platform/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string_view>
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

bool namedAsOurs(std::string_view name) {
    const std::string& prefix = temporaryPrefix();
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// Opens the entry to lock it; a file this process may only write is opened for writing.
Descriptor openEntry(int listing, const char* name) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Descriptor fd(::openat(listing, name, O_RDONLY | kFlags));
    if (!fd.valid() && errno == EACCES) fd.reset(::openat(listing, name, O_WRONLY | kFlags));
    return fd;
}

void removeIfAbandoned(int listing, const char* name) {
    const Descriptor fd = openEntry(listing, name);
    struct stat opened {};
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    // A live writer holds the lock; a killed one lost it with its process.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    // Still the file that was locked, not one put under the name since.
    struct stat named {};
    if (::fstatat(listing, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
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
        if (namedAsOurs(entry->d_name)) removeIfAbandoned(listing, entry->d_name);
    }
    ::closedir(entries);
}

void forgetClearedFolders() {
    const std::lock_guard lock(clearedMutex);
    cleared.clear();
}

}  // namespace imageproc::detail
