#include "support/FileSizeLimit.h"

#include <csignal>

namespace imageproc::testing {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    rlimit small = old_;
    small.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &old_);
}

}  // namespace imageproc::testing
