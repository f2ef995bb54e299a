#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ReadBuffer.h"

// Files as the readers and writers of both programs open, read and write them: one owner of a
// descriptor, one policy for FIFOs and devices, one read-all and one write-all. Every wait on a
// stream (a FIFO's writer, a pipe's next bytes, room in a pipe) also watches the process's stop
// (platform/Stop.h), so that a signal ends it at once. Errors are errno values, 0 for none.

namespace imageproc {

// Owns a file descriptor and closes it when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1);
    // Closes it now: some file systems (NFS) report a failed write only here.
    int close();
    // Gives the descriptor up to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// What a file is, as far as reading it goes. Stream: a FIFO or a socket, read as cat reads
// them; Device: a character or block device.
enum class FileKind { Regular, Folder, Device, Stream, Other };
FileKind kindOf(mode_t mode);

// What a reader opens. A device is never opened by the first two: opening one can have effects
// of its own, and most never end. Anything opens whatever the path names, as cat would.
enum class Readable { Files, FilesAndStreams, Anything };

struct OpenedFile {
    Descriptor fd;  // not valid when the file could not be opened or is of a kind not read
    FileKind kind = FileKind::Other;
    int error = 0;  // why it could not be looked at or opened; 0 when it is of a kind not read
};

// Opens path to read without ever waiting: a FIFO is open at once, and the reads wait for its
// writer. The kind is looked at before the file is opened and again once it is open, so that a
// path that changed meanwhile is caught. The descriptor is non-blocking and closed on exec.
OpenedFile openToRead(const std::string& path, Readable what);

// Waits until fd is ready for events (POLLIN, POLLOUT) or a stop is asked for. 0 when ready,
// EINTR on a stop, or the system's reason.
int waitFor(int fd, short events);

// Reads at most into.size() bytes into into, setting got (0 at the end of the file); on a
// stream it waits as long as it takes for bytes or a stop (EINTR).
int readSome(int fd, std::span<char> into, std::size_t& got);

// Reads the rest of the file into bytes, which afterwards holds exactly what was read and keeps
// its memory from call to call; nothing is written to the memory but what is read. A regular file
// is read with one allocation of its size, where the buffer has less room. EFBIG when there is
// more than limit bytes; EINTR on a stop. Throws std::bad_alloc when the memory cannot be had.
int readAll(int fd, ReadBuffer& bytes, std::int64_t limit);

// A file of no name to read and write, in $TMPDIR or /tmp: unnamed (O_TMPFILE) where the file
// system allows it, else named and unlinked at once, so that nothing is left behind. Not valid,
// with error set, when none can be made.
Descriptor unnamedTemporaryFile(int& error);

// The system's write, or a stand-in a test gives.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

namespace detail {

// The calls by which the writers put a regular file's bytes (DescriptorWriter's own, and the
// BMP rows put at their places): the system's unless a test has replaced them, to make a save
// fail as a full disk would.
struct FileWriteCalls {
    WriteCall write;
    ssize_t (*pwrite)(int fd, const void* data, std::size_t size, off_t offset);
};
FileWriteCalls& fileWriteCalls();

}  // namespace detail

// Writes all of the bytes given, retrying short writes. On a stream it waits for room as long as
// it takes, or until a stop (EINTR); a blocking stream is written a pipe's atomic size at a time
// after each wait, so that no write blocks. A write that takes nothing and names no error is
// EIO, never taken for success. It looks at what the descriptor is once, so that a file written
// a piece at a time costs no more calls than its writes.
class DescriptorWriter {
public:
    explicit DescriptorWriter(int fd, WriteCall write = nullptr);
    int writeAll(std::string_view bytes) const;

private:
    int fd_;
    WriteCall write_;
    bool waitsFirst_ = false;  // a blocking stream: wait for room, then a pipe's atomic size
};

// The same for one piece of bytes.
int writeAll(int fd, std::string_view bytes, WriteCall write = nullptr);

// Writes to a descriptor the process was given (standard output). A pipe or FIFO is opened
// again, non-blocking, so that the waits for room take whole pipefuls: the descriptor's own
// flags are shared with the rest of the pipeline and stay as they are. Every write and the
// close are EPIPE when the reader has gone before it was opened again.
class SharedStreamWriter {
public:
    explicit SharedStreamWriter(int fd);
    int writeAll(std::string_view bytes) const;
    // Closes the descriptor opened again; the given one stays open.
    int close();

private:
    Descriptor own_;
    int error_;
    std::optional<DescriptorWriter> writer_;
};

}  // namespace imageproc
