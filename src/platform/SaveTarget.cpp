#include "platform/SaveTarget.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/SystemCalls.h"

namespace imageproc::detail {

namespace {

// Where the kernel shows a process its own open files.
constexpr std::array<std::string_view, 3> kOwnDescriptors = {"/proc/self/fd/",
                                                             "/proc/thread-self/fd/", "/dev/fd/"};

// Whether the link names one of the process's open files, as /dev/stdout does.
bool namesOwnDescriptor(const std::string& path) {
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) == target.size()) return false;
    target.resize(static_cast<std::size_t>(n));
    for (const std::string_view folder : kOwnDescriptors)
        if (target.starts_with(folder)) return true;
    return false;
}

// Whether a link is followed to what it leads to, where the bytes are written into a stream
// rather than replacing anything: only a link its saver or root made, so that nobody else can
// point a save at a device.
int followedLink(const std::string& path, const struct stat& link, SaveTarget& to, bool& followed) {
    followed = false;
    if (link.st_uid != ::geteuid() && link.st_uid != 0) return 0;
    const bool descriptor = namesOwnDescriptor(path);
    if (::stat(path.c_str(), &to.existing) != 0) return descriptor ? lastError() : 0;
    followed = descriptor || S_ISFIFO(to.existing.st_mode) || S_ISCHR(to.existing.st_mode);
    return 0;
}

}  // namespace

int locateSaveTarget(const std::string& path, SaveTarget& to) {
    using Kind = SaveTarget::Kind;
    to.path = path;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        if (errno != ENOENT) return lastError();
        to.kind = Kind::New;
        return 0;
    }
    to.existing = named;
    if (S_ISLNK(named.st_mode)) {
        bool followed = false;
        if (const int error = followedLink(path, named, to, followed)) return error;
        if (!followed) {
            to.kind = Kind::Link;
            to.existing = named;
            return 0;
        }
    }
    if (S_ISDIR(to.existing.st_mode)) return EISDIR;
    if (!S_ISREG(to.existing.st_mode)) {
        to.kind = Kind::Special;
        return 0;
    }
    to.kind = Kind::Regular;
    if (S_ISLNK(named.st_mode)) {
        // Standard output sent to a file: the file it was sent to is replaced.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return lastError();
        to.path = resolved;
        std::free(resolved);
    }
    return 0;
}

}  // namespace imageproc::detail
