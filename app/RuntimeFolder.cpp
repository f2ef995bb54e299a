#include "RuntimeFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/Process.h"

namespace imageproc::app {

namespace {

constexpr std::size_t kRandomPart = 6;  // the characters mkdtemp puts for XXXXXX
constexpr int kDepth = 8;               // deeper than any folder Qt or its plugins make in it
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The folder this process made: its path, and a descriptor of it that holds its lock (which
// tells the next starts that it is in use). The path is set before the descriptor, and both
// before any handler can read them.
char madePath[PATH_MAX];
std::atomic<int> madeFolder{-1};

// What Qt asks of XDG_RUNTIME_DIR: a folder, not a link, owned by this user, mode 0700.
bool ownPrivateFolder(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & 07777) == 0700;
}

bool usable(const char* path) {
    if (!path || path[0] == '\0') return false;
    const Descriptor folder(::open(path, kFolderFlags));
    struct stat status {};
    return folder.valid() && ::fstat(folder.get(), &status) == 0 && ownPrivateFolder(status);
}

std::string temporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
}

std::string ownPrefix() {
    return "imageproc-runtime-" + std::to_string(::geteuid()) + "-";
}

bool namedAsOurs(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kRandomPart || !name.starts_with(prefix)) return false;
    for (const char c : name.substr(prefix.size())) {
        const bool alphanumeric =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

void emptyFolder(int folder, int depth) noexcept;

// Removes one entry of the folder, a folder with what it holds; links are removed, never
// followed.
bool removeEntry(int folder, const char* name, int depth) noexcept {
    if (::unlinkat(folder, name, 0) == 0) return true;
    if (errno != EISDIR || depth == 0) return false;
    const int inner = ::openat(folder, name, kFolderFlags);
    if (inner < 0) return false;
    emptyFolder(inner, depth - 1);
    ::close(inner);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}

// Removes what the folder (a descriptor) holds, down to the depth, with calls that are safe in
// a signal handler: the listing is read with getdents64 into the stack, nothing is allocated.
// Entries removed while listing can hide others from that listing, so it is read again until
// it has nothing more to remove.
void emptyFolder(int folder, int depth) noexcept {
    alignas(8) char listing[2048];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(folder, 0, SEEK_SET) != 0) return;
        for (ssize_t size; (size = ::getdents64(folder, listing, sizeof listing)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
                at += entry->d_reclen;
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..") continue;
                if (removeEntry(folder, entry->d_name, depth)) removed = true;
            }
        }
    }
}

// A folder of this program's name that the start which made it left behind: this user's, mode
// 0700, and unlocked, since a live start holds its folder's lock and a killed one lost it with
// its process.
void removeIfStale(int parent, const char* name) {
    const Descriptor folder(::openat(parent, name, kFolderFlags));
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !ownPrivateFolder(status) ||
        ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    emptyFolder(folder.get(), kDepth);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void removeStaleFolders(const std::string& parent) {
    const int listing = ::open(parent.c_str(), kFolderFlags);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    const std::string prefix = ownPrefix();
    while (const dirent* entry = ::readdir(entries)) {
        if (namedAsOurs(entry->d_name, prefix)) removeIfStale(listing, entry->d_name);
    }
    ::closedir(entries);
}

// Locks the folder just made, and tells whether it is still the one under its name: a start
// removing stale folders may have taken it before the lock. Where the file system has no locks,
// no start can take it either.
bool lockedAsMade(int folder, const char* path) {
    if (::flock(folder, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(folder, &opened) != 0 || ::lstat(path, &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return false;
    // A umask that takes the owner's bits would leave the new folder unusable.
    return (opened.st_mode & 07777) == 0700 || ::fchmod(folder, 0700) == 0;
}

// A folder of a name no one else can have chosen, mode 0700, kept locked; empty when none can
// be made.
std::string freshFolder(const std::string& parent) {
    const std::string pattern = parent + "/" + ownPrefix() + std::string(kRandomPart, 'X');
    if (pattern.size() >= sizeof madePath) return {};
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<char> path(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
        if (!::mkdtemp(path.data())) return {};
        Descriptor folder(::open(path.data(), kFolderFlags));
        if (!folder.valid() || !lockedAsMade(folder.get(), path.data())) continue;
        std::memcpy(madePath, path.data(), path.size());
        madeFolder.store(folder.release());
        return path.data();
    }
    return {};
}

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void removeAndEnd(int signal) {
    removeRuntimeFolder();
    // The handler was reset on entry: the signal now ends the process as it would have.
    ::raise(signal);
}

void removeAtEnd() {
    static const bool registered = [] {
        std::atexit(removeRuntimeFolder);
        process::atEnd(removeRuntimeFolder);
        for (const int signal : kEndSignals) {
            struct sigaction before {};
            if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = removeAndEnd;
            sigemptyset(&action.sa_mask);
            for (const int other : kEndSignals)
                sigaddset(&action.sa_mask, other);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    static_cast<void>(registered);
}

}  // namespace

std::string provideRuntimeFolder() {
    const std::string parent = temporaryFolder();
    removeStaleFolders(parent);
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (usable(named)) return named;
    removeAtEnd();
    std::string folder = freshFolder(parent);
    if (!folder.empty()) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

void removeRuntimeFolder() noexcept {
    const int folder = madeFolder.exchange(-1);
    if (folder < 0) return;
    emptyFolder(folder, kDepth);
    ::rmdir(madePath);
    ::close(folder);
}

}  // namespace imageproc::app
