#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/Leftovers.h"
#include "platform/SaveTarget.h"
#include "platform/SystemCalls.h"
#include "platform/TemporaryFile.h"

namespace imageproc {

namespace {

using detail::atomicFileCalls;
using detail::kCannotName;
using detail::lastError;
using detail::openIn;
using detail::SaveTarget;
using detail::TemporaryFile;
using Kind = SaveTarget::Kind;

WriteResult notWritten(int error) {
    return {WriteResult::State::NotWritten, std::strerror(error), error};
}

int checked(int result) {
    return result == 0 ? 0 : lastError();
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

int syncFolder(int folder) {
    Descriptor listing(openIn(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid()) return 0;  // a folder we may not read cannot be synced either
    return checked(atomicFileCalls().fsync(listing.get()));
}

// Every byte of the file `from` holds, a chunk at a time, to write (which returns 0 or an error
// number).
template <typename Write>
int copyFile(int from, Write write) {
    struct stat info {};
    if (::fstat(from, &info) != 0) return lastError();
    constexpr std::size_t kChunk = 64 * 1024;
    const auto size = static_cast<std::size_t>(info.st_size);
    std::vector<char> chunk(std::min(kChunk, size));
    for (std::size_t offset = 0; offset < size;) {
        const ssize_t n = ::pread(from, chunk.data(), std::min(chunk.size(), size - offset),
                                  static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        if (n == 0) return EIO;  // shrunk meanwhile
        if (const int error = write(std::string_view(chunk.data(), static_cast<std::size_t>(n))))
            return error;
        offset += static_cast<std::size_t>(n);
    }
    return 0;
}

// Where bytes are made before they are copied to a stream: $TMPDIR, else /tmp.
std::string spoolFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

struct OutputFile::State {
    // A file replaced or made: the temporary file beside it.
    SaveTarget target;
    std::string name;  // the target's name in its folder
    Descriptor folder;
    // Declared after the folder it lives in, so that it goes first.
    std::unique_ptr<TemporaryFile> temp;
    bool unnamed = true;

    // A stream (standard output, a FIFO, a device): the bytes made in temp, copied at commit.
    bool stream = false;
    bool standardOutput = false;
    Descriptor special;  // the FIFO or device, opened at once

    // A file or a link whose name the new file takes: flushed before the rename.
    bool replacing() const {
        return !stream && (target.kind == Kind::Regular || target.kind == Kind::Link);
    }
    // A file whose owner and mode the new one keeps; a link's are nobody's to keep.
    bool keepsOwner() const { return !stream && target.kind == Kind::Regular; }

    int createTemporary() {
        temp = std::make_unique<TemporaryFile>(folder.get());
        int error = temp->createUnnamed();
        if (error == kCannotName) {
            unnamed = false;
            temp = std::make_unique<TemporaryFile>(folder.get());
            error = temp->createNamed();
        }
        return error;
    }

    int openStream() {
        stream = true;
        folder.reset(openIn(AT_FDCWD, spoolFolder(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return lastError();
        detail::removeAbandonedTemporaries(folder.get());
        return createTemporary();
    }

    // A FIFO, a device or a terminal has no file to replace: it is written into, as cp does.
    int openSpecial(const std::string& path) {
        // Non-blocking, so that a FIFO nobody has open for reading is refused (ENXIO) instead of
        // waited for. Left non-blocking: the writes wait for a reader that does not read until
        // the batch stops.
        special.reset(openIn(AT_FDCWD, path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!special.valid()) return lastError();
        struct stat info {};
        if (::fstat(special.get(), &info) != 0) return lastError();
        // A regular file put there since the look is not written over in place, nor is anything
        // else that took the place of the stream found.
        if (S_ISREG(info.st_mode) || info.st_dev != target.existing.st_dev ||
            info.st_ino != target.existing.st_ino)
            return EAGAIN;
        return openStream();
    }

    int openBeside() {
        const std::string& path = target.path;
        const std::size_t slash = path.rfind('/');
        const std::string folderPath = slash == std::string::npos ? "."
                                       : slash == 0               ? "/"
                                                                  : path.substr(0, slash);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.empty()) return EISDIR;
        folder.reset(openIn(AT_FDCWD, folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return lastError();
        detail::removeAbandonedTemporaries(folder.get());
        if (const int error = createTemporary()) return error;
        return keepsOwner() ? keepOwnerAndMode(temp->fd(), target.existing) : 0;
    }

    // The unnamed file's bytes in a named one, where the unnamed file cannot be given a name.
    int copyToNamed() {
        auto named = std::make_unique<TemporaryFile>(folder.get());
        int error = named->createNamed();
        if (!error && keepsOwner()) error = keepOwnerAndMode(named->fd(), target.existing);
        const DescriptorWriter writer(named->fd(), atomicFileCalls().write);
        if (!error)
            error = copyFile(temp->held(), [&](std::string_view b) { return writer.writeAll(b); });
        if (!error && replacing()) error = checked(atomicFileCalls().fsync(named->fd()));
        if (!error) error = named->close();
        temp = std::move(named);
        unnamed = false;
        return error;
    }

    int giveTargetName() {
        // Only a replaced file is synced: without it a crash soon after the rename could leave
        // an empty file where the old one was. A new file has nothing to lose.
        int error = replacing() ? checked(atomicFileCalls().fsync(temp->fd())) : 0;
        if (!error) error = temp->close();
        if (!error && unnamed && !replacing()) {
            // A new file never needs a temporary name: linked straight onto its own, it is
            // there whole or not at all. One made meanwhile is replaced, as any file is.
            error = temp->linkAs(name);
            if (error == 0) return 0;
            if (error == EEXIST) error = 0;
        }
        // From here to the rename is the one moment a killed save leaves a temporary file,
        // which the next save into the folder removes.
        if (!error) error = temp->giveName();
        if (error == kCannotName) error = copyToNamed();
        if (!error) error = temp->renameTo(name);
        return error;
    }

    int copyOut() {
        if (const int error = temp->close()) return error;
        if (standardOutput) {
            SharedStreamWriter writer(STDOUT_FILENO);
            const int error =
                copyFile(temp->held(), [&](std::string_view b) { return writer.writeAll(b); });
            const int closed = writer.close();
            return error != 0 ? error : closed;
        }
        const DescriptorWriter writer(special.get(), atomicFileCalls().write);
        const int error =
            copyFile(temp->held(), [&](std::string_view b) { return writer.writeAll(b); });
        const int closed = special.close();
        return error != 0 ? error : closed;
    }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

WriteResult OutputFile::open(const std::string& path) {
    state_ = std::make_unique<State>();
    State& s = *state_;
    int error = 0;
    if (path.empty()) {
        state_.reset();
        return {WriteResult::State::NotWritten, "the file has no name"};
    }
    if (path == "-") {
        s.standardOutput = true;
        error = s.openStream();
    } else {
        error = detail::locateSaveTarget(path, s.target);
        if (!error) error = s.target.kind == Kind::Special ? s.openSpecial(path) : s.openBeside();
    }
    if (error) {
        state_.reset();
        return notWritten(error);
    }
    return {};
}

int OutputFile::fd() const {
    return state_ && state_->temp ? state_->temp->fd() : -1;
}

WriteResult OutputFile::commit() {
    if (!state_ || !state_->temp) return notWritten(EBADF);
    const std::unique_ptr<State> s = std::move(state_);
    if (s->stream) {
        const int error = s->copyOut();
        return error ? notWritten(error) : WriteResult{};
    }
    if (const int error = s->giveTargetName()) return notWritten(error);
    // The rename is done: whatever fails now, the file holds the new bytes.
    if (s->replacing()) {
        if (const int unsynced = syncFolder(s->folder.get()))
            return {WriteResult::State::NotDurable, std::strerror(unsynced), unsynced};
    }
    return {};
}

}  // namespace imageproc
