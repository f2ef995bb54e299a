#include "cli/StandardInput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Descriptor.h"

namespace imageproc::cli {

namespace {

StandardInputPicture cannotHold(int error) {
    return {{},
            std::string("cannot keep the picture in a temporary file: ") + std::strerror(error)};
}

}  // namespace

StandardInputPicture readStandardInputPicture() {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode))
        return {std::string(kStandardInputFile), {}};
    // Kept open to the end of the process: the session opens it again by its /proc name.
    int error = 0;
    const int file = unnamedTemporaryFile(error).release();
    if (file < 0) return cannotHold(error);
    std::vector<char> chunk(256 * 1024);
    for (;;) {
        std::size_t got = 0;
        if (const int error = readSome(STDIN_FILENO, {chunk.data(), chunk.size()}, got))
            return {{}, std::strerror(error)};
        if (got == 0) break;
        if (const int error = writeAll(file, {chunk.data(), got})) return cannotHold(error);
    }
    return {"/proc/self/fd/" + std::to_string(file), {}};
}

}  // namespace imageproc::cli
