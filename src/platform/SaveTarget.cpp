#include "platform/SaveTarget.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/SystemCalls.h"

namespace imageproc::detail {

namespace {

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;

// Up to and with the last slash; empty for a name in the current folder.
std::string folderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int readLink(const std::string& path, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return lastError();
    if (static_cast<std::size_t>(n) == buffer.size()) return ENAMETOOLONG;
    buffer.resize(static_cast<std::size_t>(n));
    target = std::move(buffer);
    return 0;
}

// The name a chain of links that leads nowhere ends in.
int danglingEnd(std::string path, std::string& end) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return lastError();
            end = std::move(path);
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) break;  // made meanwhile: it is replaced
        std::string link;
        if (const int error = readLink(path, link)) return error;
        path = link.starts_with('/') ? link : folderPart(path) + link;
    }
    end = std::move(path);
    return 0;
}

}  // namespace

int locateSaveTarget(const std::string& path, SaveTarget& to) {
    using Kind = SaveTarget::Kind;
    if (::stat(path.c_str(), &to.existing) != 0) {
        if (errno != ENOENT) return lastError();  // a link loop ends here with ELOOP
        to.kind = Kind::New;
        return danglingEnd(path, to.path);
    }
    if (S_ISDIR(to.existing.st_mode)) return EISDIR;
    to.path = path;
    if (!S_ISREG(to.existing.st_mode)) {
        to.kind = Kind::Special;
        return 0;
    }
    to.kind = Kind::Regular;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return lastError();
        to.path = resolved;
        std::free(resolved);
    }
    return 0;
}

}  // namespace imageproc::detail
