#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace imageproc::app {

namespace {

// What Qt asks of XDG_RUNTIME_DIR: a folder, not a link, owned by this user, mode 0700.
bool usable(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 07777) == 0700;
}

std::string temporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
}

// The folder of this name, made with mode 0700 or found as one of this user's (its mode then
// set to 0700); empty when the name is held by another user, by a link or by a file.
std::string ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return {};
    if ((status.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return {};
    return path;
}

// A folder of a name no one else can have chosen, mode 0700.
std::string freshFolder(const std::string& parent) {
    std::string pattern = parent + "/imageproc-runtime-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    return ::mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

}  // namespace

std::string provideRuntimeFolder() {
    const char* named = std::getenv("XDG_RUNTIME_DIR");
    if (named && usable(named)) return named;
    const std::string parent = temporaryFolder();
    std::string folder = ownFolder(parent + "/imageproc-runtime-" + std::to_string(::geteuid()));
    if (folder.empty()) folder = freshFolder(parent);
    if (!folder.empty()) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

}  // namespace imageproc::app
