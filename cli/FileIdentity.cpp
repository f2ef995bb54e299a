#include "cli/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/Arguments.h"
#include "cli/StandardInput.h"

namespace imageproc::cli {

namespace {

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

}  // namespace

std::optional<FileIdentity> FileIdentity::openOn(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> FileIdentity::at(const std::string& path) {
    if (path == kStandardInputFile) return openOn(STDIN_FILENO);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> FileIdentity::ofOutput(const std::string& output) {
    struct stat info {};
    const int found =
        output == kStandardStream ? ::fstat(STDOUT_FILENO, &info) : ::stat(output.c_str(), &info);
    if (found != 0) return std::nullopt;
    return identityOf(info);
}

}  // namespace imageproc::cli
