#pragma once

#include <sys/types.h>

#include <cstddef>

// Small pieces of the system's calls that the platform's files share. Internal to src/platform.
namespace imageproc::detail {

// The reason a call just failed for; EIO where it left none, so that a failure is never taken
// for success.
int lastError();

// The system's write, as a WriteCall (Descriptor.h) and the atomic writer's default.
ssize_t systemWrite(int fd, const void* data, std::size_t size);

}  // namespace imageproc::detail
