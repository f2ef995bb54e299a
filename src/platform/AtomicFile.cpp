#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace imageproc {

namespace detail {
namespace {

ssize_t systemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}
int systemFsync(int fd) {
    return ::fsync(fd);
}
int systemOpenat(int folder, const char* name, int flags, mode_t mode) {
    return ::openat(folder, name, flags, mode);
}
int systemLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

}  // namespace

AtomicFileCalls& atomicFileCalls() {
    static AtomicFileCalls calls{systemWrite, systemFsync, systemOpenat, systemLinkat};
    return calls;
}

}  // namespace detail

namespace {

using detail::atomicFileCalls;

// The kernel's own limit on the links one lookup follows.
constexpr int kMaxLinks = 40;
// An unnamed file that cannot be created or given a name here: the save starts again with a
// named one.
constexpr int kCannotName = -1;
// Tries at a unique temporary name before giving up.
constexpr int kNameTries = 100;

// Reasons name no file: the caller says which one could not be written.
std::string reason(int error) {
    return std::strerror(error);
}

// The reason a call just failed for; EIO where it left none, so that a failure is never taken
// for success.
int lastError() {
    return errno != 0 ? errno : EIO;
}
int checked(int result) {
    return result == 0 ? 0 : lastError();
}

int openIn(int folder, const std::string& name, int flags) {
    // 0666 and the kernel applies the umask: the process-wide umask is never touched, since
    // another thread may be creating files meanwhile.
    return atomicFileCalls().openat(folder, name.c_str(), flags, 0666);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Some file systems (NFS) report a failed write only here.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return checked(::close(fd));
    }

private:
    int fd_;
};

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;
        const ssize_t n = atomicFileCalls().write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        // A write that takes nothing and names no error would otherwise end in a short file.
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// A source's bytes, a chunk at a time.
int writeAll(int fd, const ByteSource& source) {
    constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> chunk(std::min(kChunk, source.size()));
    for (std::size_t offset = 0; offset < source.size();) {
        const std::size_t n = std::min(chunk.size(), source.size() - offset);
        source.read(offset, std::span<char>(chunk.data(), n));
        if (const int error = writeAll(fd, std::string_view(chunk.data(), n))) return error;
        offset += n;
    }
    return 0;
}

// Bytes already in memory.
class ViewSource final : public ByteSource {
public:
    explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t size() const override { return bytes_.size(); }
    void read(std::size_t offset, std::span<char> into) const override {
        std::memcpy(into.data(), bytes_.data() + offset, into.size());
    }
    std::string_view bytes() const { return bytes_; }

private:
    std::string_view bytes_;
};

// Writes the source, in one call when its bytes are in memory already.
int writeSource(int fd, const ByteSource& source) {
    if (const auto* view = dynamic_cast<const ViewSource*>(&source))
        return writeAll(fd, view->bytes());
    return writeAll(fd, source);
}

enum class Kind { New, Regular, Special };

struct Destination {
    Kind kind = Kind::New;
    std::string path;  // the file itself, behind any symbolic link
    struct stat existing {};
};

// Up to and with the last slash; empty for a name in the current folder.
std::string folderPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int readLink(const std::string& path, std::string& target) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return lastError();
    if (static_cast<std::size_t>(n) == buffer.size()) return ENAMETOOLONG;
    buffer.resize(static_cast<std::size_t>(n));
    target = std::move(buffer);
    return 0;
}

// The name a chain of links that leads nowhere ends in: that file is created, as cp does.
int danglingEnd(std::string path, std::string& end) {
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return lastError();
            end = std::move(path);
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) break;  // made meanwhile: it is replaced
        std::string link;
        if (const int error = readLink(path, link)) return error;
        path = link.starts_with('/') ? link : folderPart(path) + link;
    }
    end = std::move(path);
    return 0;
}

int locate(const std::string& path, Destination& to) {
    if (::stat(path.c_str(), &to.existing) != 0) {
        if (errno != ENOENT) return lastError();  // a link loop ends here with ELOOP
        to.kind = Kind::New;
        return danglingEnd(path, to.path);
    }
    if (S_ISDIR(to.existing.st_mode)) return EISDIR;
    to.path = path;
    if (!S_ISREG(to.existing.st_mode)) {
        to.kind = Kind::Special;
        return 0;
    }
    to.kind = Kind::Regular;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // The file the link names is replaced, so that the link stays.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return lastError();
        to.path = resolved;
        std::free(resolved);
    }
    return 0;
}

std::string uniqueName() {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    // Short, so that a target name of the longest legal length still leaves room for it.
    std::string name = ".imageproc-XXXXXX";
    for (std::size_t i = name.size() - 6; i < name.size(); ++i)
        name[i] = kLetters[pick(random)];
    return name;
}

// The new file while it is written: unnamed where the file system allows it, so that a process
// killed meanwhile leaves nothing behind, and named only just before the rename; otherwise with a
// short name of its own from the start. Removed unless it was renamed.
class Temporary {
public:
    explicit Temporary(int folder) : folder_(folder) {}
    ~Temporary() {
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int createUnnamed() {
        fd_.reset(openIn(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC));
        if (fd_.valid()) return 0;
        // A kernel older than O_TMPFILE takes it for a folder and says EISDIR.
        const int error = lastError();
        return error == EOPNOTSUPP || error == EISDIR || error == EINVAL ? kCannotName : error;
    }

    int createNamed() {
        for (int tries = 0; tries < kNameTries; ++tries) {
            std::string name = uniqueName();
            fd_.reset(openIn(folder_, name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC));
            if (fd_.valid()) {
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST) return lastError();
        }
        return EEXIST;
    }

    int fd() const { return fd_.get(); }

    int giveName() {
        if (!name_.empty()) return 0;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        const auto link = atomicFileCalls().linkat;
        for (int tries = 0; tries < kNameTries; ++tries) {
            const std::string name = uniqueName();
            // AT_EMPTY_PATH needs no /proc (a chroot may have none), but older kernels allow it
            // only to a process that may read any file.
            int result = link(fd_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH);
            if (result != 0 && errno != EEXIST) {
                result = link(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
            }
            if (result == 0) {
                name_ = name;
                return 0;
            }
            if (errno != EEXIST) return kCannotName;
        }
        return EEXIST;
    }

    int close() { return fd_.close(); }

    int renameTo(const std::string& target) {
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0) return lastError();
        name_.clear();
        return 0;
    }

private:
    int folder_;
    FileDescriptor fd_;
    std::string name_;
};

int keepOwnerAndMode(int fd, const struct stat& old) {
    // Only root may give a file to another user; an owner may keep a group of theirs. Where
    // neither is allowed, the file becomes the saver's, as with any program that replaces files.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        static_cast<void>(ignored);
    }
    // After the owner, since a change of owner clears the set-user-ID and set-group-ID bits.
    return checked(::fchmod(fd, old.st_mode & 07777));
}

int writeAndRename(int folder, const std::string& name, const Destination& to,
                   const ByteSource& bytes, bool unnamed) {
    const bool replacing = to.kind == Kind::Regular;
    Temporary temp(folder);
    int error = unnamed ? temp.createUnnamed() : temp.createNamed();
    if (!error && replacing) error = keepOwnerAndMode(temp.fd(), to.existing);
    if (!error) error = writeSource(temp.fd(), bytes);
    // Only a replaced file is synced: without it a crash soon after the rename could leave an
    // empty file where the old one was. A new file has nothing to lose.
    if (!error && replacing) error = checked(atomicFileCalls().fsync(temp.fd()));
    if (!error) error = temp.giveName();
    if (!error) error = temp.close();
    if (!error) error = temp.renameTo(name);
    return error;
}

int syncFolder(int folder) {
    FileDescriptor listing(openIn(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) return 0;  // a folder we may not read cannot be synced either
    return checked(atomicFileCalls().fsync(listing.get()));
}

int replace(const Destination& to, const ByteSource& bytes) {
    const std::size_t slash = to.path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : to.path.substr(0, slash);
    const std::string name = slash == std::string::npos ? to.path : to.path.substr(slash + 1);
    if (name.empty()) return EISDIR;
    FileDescriptor folder(openIn(AT_FDCWD, folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return lastError();

    int error = writeAndRename(folder.get(), name, to, bytes, true);
    if (error == kCannotName) error = writeAndRename(folder.get(), name, to, bytes, false);
    if (!error && to.kind == Kind::Regular) error = syncFolder(folder.get());
    return error;
}

// A FIFO, a device or a terminal has no file to replace: it is written into, as cp does.
int writeInto(const std::string& path, const ByteSource& bytes) {
    // Non-blocking only while it opens, so that a FIFO nobody reads is refused (ENXIO) instead of
    // waiting for ever.
    FileDescriptor fd(openIn(AT_FDCWD, path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return lastError();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    // A regular file put there since the look is not written over in place.
    if (S_ISREG(info.st_mode)) return EAGAIN;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return lastError();
    if (const int error = writeSource(fd.get(), bytes)) return error;
    return fd.close();
}

}  // namespace

std::string writeFileAtomically(const std::string& path, std::string_view bytes) {
    return writeFileAtomically(path, ViewSource(bytes));
}

std::string writeFileAtomically(const std::string& path, const ByteSource& bytes) {
    if (path.empty()) return "no file name given";
    Destination to;
    int error = locate(path, to);
    if (!error) error = to.kind == Kind::Special ? writeInto(path, bytes) : replace(to, bytes);
    return error ? reason(error) : std::string();
}

}  // namespace imageproc
