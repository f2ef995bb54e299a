#include "cli/StandardInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Descriptor.h"

namespace imageproc::cli {

namespace {

StandardInputPicture cannotHold(int error) {
    return {{}, std::string("cannot hold the picture in memory: ") + std::strerror(error)};
}

}  // namespace

StandardInputPicture readStandardInputPicture(std::int64_t largestFile) {
    // Kept open to the end of the process: the loader opens it again by its /proc name.
    const int memory = ::memfd_create("imageproc-standard-input", MFD_CLOEXEC);
    if (memory < 0) return cannotHold(errno);
    std::vector<char> chunk(64 * 1024);
    std::int64_t left = largestFile + 1;
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size())));
        std::size_t got = 0;
        if (const int error = readSome(STDIN_FILENO, {chunk.data(), want}, got))
            return {{}, std::strerror(error)};
        if (got == 0) break;
        if (const int error = writeAll(memory, {chunk.data(), got})) return cannotHold(error);
        left -= static_cast<std::int64_t>(got);
    }
    return {"/proc/self/fd/" + std::to_string(memory), {}};
}

}  // namespace imageproc::cli
