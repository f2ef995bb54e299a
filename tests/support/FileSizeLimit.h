#pragma once

#include <sys/resource.h>

#include <cstddef>

namespace imageproc::testing {

// While it lives, the process may write no file past this many bytes: SIGXFSZ is ignored, so a
// write beyond the limit fails with EFBIG ("File too large") as on a full disk; the limit as it
// was comes back at its end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit could be read and lowered.
    bool set() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
};

}  // namespace imageproc::testing
