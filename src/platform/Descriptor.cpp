#include "platform/Descriptor.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Stop.h"
#include "platform/SystemCalls.h"

namespace imageproc {

namespace {

using detail::lastError;
using detail::systemWrite;

// A socket takes a write that never waits on its own.
ssize_t socketWrite(int fd, const void* data, std::size_t size) {
    return ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
}

bool accepted(FileKind kind, Readable what) {
    switch (what) {
        case Readable::Files:
            return kind == FileKind::Regular;
        case Readable::FilesAndStreams:
            return kind == FileKind::Regular || kind == FileKind::Stream;
        case Readable::Anything:
            return true;
    }
    return false;
}

bool isStream(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

Descriptor::~Descriptor() {
    reset();
}

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        reset(other.fd_);
        other.fd_ = -1;
    }
    return *this;
}

void Descriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

int Descriptor::close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd < 0) return 0;
    errno = 0;
    return ::close(fd) == 0 ? 0 : lastError();
}

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FileKind::Stream;
    return FileKind::Other;
}

OpenedFile openToRead(const std::string& path, Readable what) {
    OpenedFile file;
    struct stat info {};
    if (what != Readable::Anything) {
        if (::stat(path.c_str(), &info) != 0) {
            file.error = lastError();
            return file;
        }
        file.kind = kindOf(info.st_mode);
        if (!accepted(file.kind, what)) return file;
    }
    // Non-blocking, so that a FIFO opens without its writer; readSome waits for the bytes.
    file.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.fd.valid()) {
        file.error = lastError();
        return file;
    }
    if (::fstat(file.fd.get(), &info) != 0) {
        file.error = lastError();
        file.fd.reset();
        return file;
    }
    file.kind = kindOf(info.st_mode);
    if (!accepted(file.kind, what)) file.fd.reset();
    return file;
}

int waitFor(int fd, short events) {
    pollfd waits[2] = {{fd, events, 0}, {stop::wakeDescriptor(), POLLIN, 0}};
    const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
    for (;;) {
        if (stop::requested() != 0) return EINTR;
        if (::poll(waits, count, -1) >= 0) break;
        if (errno != EINTR) return lastError();
    }
    if (stop::requested() != 0) return EINTR;
    return 0;  // ready, or in error or hung up, which the next read or write reports
}

int readSome(int fd, std::span<char> into, std::size_t& got) {
    got = 0;
    for (;;) {
        // Waiting first on anything but a file: a blocking read could not be interrupted.
        if (isStream(fd)) {
            if (const int error = waitFor(fd, POLLIN)) return error;
        }
        const ssize_t n = ::read(fd, into.data(), into.size());
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return lastError();
    }
}

int readAll(int fd, ReadBuffer& bytes, std::int64_t limit) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return lastError();
    const bool regular = S_ISREG(info.st_mode);
    if (regular && info.st_size > limit) return EFBIG;
    // One byte beyond the expected end shows whether the file has grown meanwhile.
    std::size_t want = regular ? static_cast<std::size_t>(info.st_size) + 1 : 64 * 1024;
    std::size_t size = 0;
    bytes.resize(0);
    // Where it must grow, at least twice the room it had, as a vector grows: files that come
    // each a little larger than the one before then take fresh memory only now and then.
    const auto most = static_cast<std::size_t>(limit) + 1;
    if (want > bytes.capacity())
        bytes.reserve(std::max(want, std::min(2 * bytes.capacity(), most)));
    for (;;) {
        if (size == bytes.capacity()) {
            if (static_cast<std::int64_t>(size) > limit) return EFBIG;
            want = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(size) * 2, limit + 1));
            bytes.reserve(std::max(want, size + 1));
        }
        const std::span<char> rest(reinterpret_cast<char*>(bytes.data()) + size,
                                   bytes.capacity() - size);
        std::size_t got = 0;
        if (regular) {
            const ssize_t n = ::read(fd, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return lastError();
            got = static_cast<std::size_t>(n);
        } else if (const int error = readSome(fd, rest, got)) {
            return error;
        }
        if (got == 0) break;
        size += got;
        bytes.resize(size);
    }
    if (static_cast<std::int64_t>(size) > limit) return EFBIG;
    return 0;
}

Descriptor unnamedTemporaryFile(int& error) {
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || *folder == '\0') folder = "/tmp";
    error = 0;
    Descriptor file(::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (file.valid()) return file;
    std::string name = std::string(folder) + "/.imageproc-XXXXXX";
    file.reset(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.valid()) {
        error = lastError();
        return file;
    }
    ::unlink(name.c_str());
    return file;
}

detail::FileWriteCalls& detail::fileWriteCalls() {
    static FileWriteCalls calls{systemWrite, ::pwrite};
    return calls;
}

DescriptorWriter::DescriptorWriter(int fd, WriteCall write) : fd_(fd), write_(write) {
    struct stat info {};
    const bool stream = ::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode);
    const bool socket = stream && S_ISSOCK(info.st_mode);
    if (!write_)
        write_ = socket ? socketWrite : (stream ? systemWrite : detail::fileWriteCalls().write);
    if (stream && !socket) {
        // A blocking pipe takes PIPE_BUF bytes without blocking once it has room for any.
        const int flags = ::fcntl(fd, F_GETFL);
        waitsFirst_ = flags < 0 || (flags & O_NONBLOCK) == 0;
    }
}

int DescriptorWriter::writeAll(std::string_view bytes) const {
    while (!bytes.empty()) {
        if (waitsFirst_) {
            if (const int error = waitFor(fd_, POLLOUT)) return error;
        }
        const std::size_t size =
            waitsFirst_ ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size();
        errno = 0;
        const ssize_t n = write_(fd_, bytes.data(), size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (const int error = waitFor(fd_, POLLOUT)) return error;
            continue;
        }
        if (n < 0) return lastError();
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int writeAll(int fd, std::string_view bytes, WriteCall write) {
    return DescriptorWriter(fd, write).writeAll(bytes);
}

namespace {

// A pipe or FIFO opened again, non-blocking; invalid where it cannot be, and fd is written as
// it is. EPIPE when the reader has gone.
int ownWriter(int fd, Descriptor& own) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return 0;
    own.reset(
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    return !own.valid() && errno == ENXIO ? EPIPE : 0;
}

}  // namespace

SharedStreamWriter::SharedStreamWriter(int fd) : error_(ownWriter(fd, own_)) {
    if (error_ == 0) writer_.emplace(own_.valid() ? own_.get() : fd);
}

int SharedStreamWriter::writeAll(std::string_view bytes) const {
    return writer_ ? writer_->writeAll(bytes) : error_;
}

int SharedStreamWriter::close() {
    return error_ != 0 ? error_ : own_.close();
}

}  // namespace imageproc
