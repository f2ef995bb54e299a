#include "platform/Stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace imageproc::stop {

namespace {

std::atomic<int> reason{0};
// The two ends of a pipe: one byte written into it on a stop, never read, so that it stays
// readable for every wait from then on.
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};

static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

}  // namespace

void prepare() {
    if (wakeRead.load() >= 0) return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakeWrite.store(ends[1]);
    wakeRead.store(ends[0]);
    if (reason.load() != 0) request(reason.load());
}

void request(int given) noexcept {
    int none = 0;
    reason.compare_exchange_strong(none, given);
    const int fd = wakeWrite.load();
    if (fd < 0) return;
    const int saved = errno;  // a handler must leave errno as it found it
    const char byte = 's';
    // A full pipe is readable already.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    errno = saved;
}

int requested() noexcept {
    return reason.load();
}

int wakeDescriptor() noexcept {
    return wakeRead.load();
}

namespace detail {

void forget() {
    reason.store(0);
    const int fd = wakeRead.load();
    if (fd < 0) return;
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace detail

}  // namespace imageproc::stop
