#include "platform/SystemCalls.h"

#include <unistd.h>

#include <cerrno>

namespace imageproc::detail {

int lastError() {
    return errno != 0 ? errno : EIO;
}

ssize_t systemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

}  // namespace imageproc::detail
