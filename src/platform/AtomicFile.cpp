#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/Leftovers.h"
#include "platform/SaveTarget.h"
#include "platform/TemporaryFile.h"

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
int systemRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
    return ::renameat(fromFolder, from, toFolder, to);
}

}  // namespace

AtomicFileCalls& atomicFileCalls() {
    static AtomicFileCalls calls{systemWrite, systemFsync, systemOpenat, systemLinkat,
                                 systemRenameat};
    return calls;
}

}  // namespace detail

namespace {

using detail::atomicFileCalls;

using detail::kCannotName;
using detail::SaveTarget;
using Kind = SaveTarget::Kind;

WriteResult notWritten(int error) {
    return {WriteResult::State::NotWritten, std::strerror(error), error};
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

int writeAll(int fd, std::string_view bytes) {
    return DescriptorWriter(fd, atomicFileCalls().write).writeAll(bytes);
}

// A source's bytes, a chunk at a time.
int writeAll(int fd, const ByteSource& source) {
    constexpr std::size_t kChunk = 64 * 1024;
    const DescriptorWriter writer(fd, atomicFileCalls().write);
    std::vector<char> chunk(std::min(kChunk, source.size()));
    for (std::size_t offset = 0; offset < source.size();) {
        const std::size_t n = std::min(chunk.size(), source.size() - offset);
        source.read(offset, std::span<char>(chunk.data(), n));
        if (const int error = writer.writeAll(std::string_view(chunk.data(), n))) return error;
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

int writeAndRename(int folder, const std::string& name, const SaveTarget& to,
                   const ByteSource& bytes, bool unnamed) {
    const bool replacing = to.kind == Kind::Regular;
    detail::TemporaryFile temp(folder);
    int error = unnamed ? temp.createUnnamed() : temp.createNamed();
    if (!error && replacing) error = keepOwnerAndMode(temp.fd(), to.existing);
    if (!error) error = writeSource(temp.fd(), bytes);
    // Only a replaced file is synced: without it a crash soon after the rename could leave an
    // empty file where the old one was. A new file has nothing to lose.
    if (!error && replacing) error = checked(atomicFileCalls().fsync(temp.fd()));
    if (!error) error = temp.close();
    if (!error && unnamed && !replacing) {
        // A new file never needs a temporary name: linked straight onto its own, it is there
        // whole or not at all. One made meanwhile is replaced, as any file is.
        error = temp.linkAs(name);
        if (error != EEXIST) return error;
        error = 0;
    }
    // From here to the rename is the one moment a killed save leaves a temporary file, which
    // the next save into the folder removes.
    if (!error) error = temp.giveName();
    if (!error) error = temp.renameTo(name);
    return error;
}

int syncFolder(int folder) {
    Descriptor listing(openIn(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) return 0;  // a folder we may not read cannot be synced either
    return checked(atomicFileCalls().fsync(listing.get()));
}

WriteResult replace(const SaveTarget& to, const ByteSource& bytes) {
    const std::size_t slash = to.path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : to.path.substr(0, slash);
    const std::string name = slash == std::string::npos ? to.path : to.path.substr(slash + 1);
    if (name.empty()) return notWritten(EISDIR);
    Descriptor folder(openIn(AT_FDCWD, folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return notWritten(lastError());
    detail::removeAbandonedTemporaries(folder.get());

    int error = writeAndRename(folder.get(), name, to, bytes, true);
    if (error == kCannotName) error = writeAndRename(folder.get(), name, to, bytes, false);
    if (error) return notWritten(error);
    // The rename is done: whatever fails now, the file holds the new bytes.
    if (to.kind == Kind::Regular) {
        if (const int unsynced = syncFolder(folder.get()))
            return {WriteResult::State::NotDurable, std::strerror(unsynced), unsynced};
    }
    return {};
}

// A FIFO, a device or a terminal has no file to replace: it is written into, as cp does.
int writeInto(const std::string& path, const ByteSource& bytes) {
    // Non-blocking, so that a FIFO nobody has open for reading is refused (ENXIO) instead of
    // waited for.
    Descriptor fd(openIn(AT_FDCWD, path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return lastError();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return lastError();
    // A regular file put there since the look is not written over in place.
    if (S_ISREG(info.st_mode)) return EAGAIN;
    // Left non-blocking: the writes wait for a reader that does not read until the batch stops.
    if (const int error = writeSource(fd.get(), bytes)) return error;
    return fd.close();
}

}  // namespace

std::string WriteResult::messageFor(const std::string& path) const {
    switch (state) {
        case State::Written:
            break;
        case State::NotWritten:
            if (path.empty()) return "Cannot write a file without a name";
            return "Cannot write " + path + ": " + reason;
        case State::NotDurable:
            return path + " was " + withoutName();
    }
    return {};
}

std::string WriteResult::withoutName() const {
    if (state == State::NotDurable)
        return "written, but its folder could not be flushed to disk, so a crash could still "
               "bring back the old file: " +
               reason;
    return reason;
}

WriteResult writeFileAtomically(const std::string& path, std::string_view bytes) {
    return writeFileAtomically(path, ViewSource(bytes));
}

WriteResult writeFileAtomically(const std::string& path, const ByteSource& bytes) {
    if (path.empty()) return {WriteResult::State::NotWritten, "the file has no name"};
    SaveTarget to;
    if (const int error = detail::locateSaveTarget(path, to)) return notWritten(error);
    if (to.kind != Kind::Special) return replace(to, bytes);
    if (const int error = writeInto(path, bytes)) return notWritten(error);
    return {};
}

}  // namespace imageproc
