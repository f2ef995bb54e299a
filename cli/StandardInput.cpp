#include "cli/StandardInput.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/Interrupt.h"
#include "cli/Output.h"

namespace imageproc::cli {

StandardInputPicture readStandardInputPicture() {
    // Kept open to the end of the process: the loader opens it again by its /proc name.
    const int memory = ::memfd_create("imageproc-standard-input", MFD_CLOEXEC);
    if (memory < 0) return {{}, std::string("Cannot hold standard input: ") + std::strerror(errno)};
    std::vector<char> chunk(64 * 1024);
    long long total = 0;
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR && !interrupted()) continue;
        if (n < 0) return {{}, std::string("Cannot read standard input: ") + std::strerror(errno)};
        if (n == 0) break;
        total += n;
        if (total > kLargestPictureFile)
            return {{},
                    "The picture on standard input is larger than " +
                        std::to_string(kLargestPictureFile / (1024 * 1024)) + " MB"};
        if (std::string error = writeAllTo(memory, std::string_view(chunk.data(), n));
            !error.empty())
            return {{}, std::string("Cannot hold standard input: ") + std::strerror(errno)};
    }
    return {"/proc/self/fd/" + std::to_string(memory), {}};
}

}  // namespace imageproc::cli
