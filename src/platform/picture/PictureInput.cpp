// A picture file's bytes where they lie: in memory, in a regular file read with pread, or in an
// unnamed temporary copy of a stream.

#include "platform/picture/PictureInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/picture/PictureLoader.h"

namespace imageproc::codecs {

namespace {

// What a stream is copied with, at a time.
constexpr std::size_t kCopyChunk = 256 * 1024;

// A regular file of its own descriptor, read where it lies.
class FileInput final : public PictureInput {
public:
    FileInput(Descriptor fd, std::int64_t size) : fd_(std::move(fd)), size_(size) {}
    std::int64_t size() const override { return size_; }

    std::int64_t read(std::int64_t offset, std::span<std::uint8_t> into) const override {
        std::size_t got = 0;
        while (got < into.size()) {
            const ssize_t n = ::pread(fd_.get(), into.data() + got, into.size() - got,
                                      static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(got);
    }

private:
    Descriptor fd_;
    std::int64_t size_;
};

OpenedInput refused(DecodeResult why) {
    return {std::move(why), nullptr};
}

OpenedInput fileInput(Descriptor fd, std::int64_t size) {
    if (size == 0) return refused(emptyFileRefusal());
    return {DecodeResult::ok(), std::make_unique<FileInput>(std::move(fd), size)};
}

// The stream copied, as cat reads it, into a file of no name: a BMP is read from its last row.
OpenedInput copiedStream(int fd) {
    int error = 0;
    Descriptor copy = unnamedTemporaryFile(error);
    if (!copy.valid()) return refused(systemRefusal(error));
    std::vector<char> chunk(kCopyChunk);
    const DescriptorWriter writer(copy.get());
    std::int64_t size = 0;
    for (;;) {
        std::size_t got = 0;
        if (const int e = readSome(fd, chunk, got)) return refused(systemRefusal(e));
        if (got == 0) break;
        if (const int e = writer.writeAll({chunk.data(), got})) return refused(systemRefusal(e));
        size += static_cast<std::int64_t>(got);
    }
    return fileInput(std::move(copy), size);
}

LoadOptions streamsRead() {
    LoadOptions options;
    options.readStreams = true;
    return options;
}

}  // namespace

std::int64_t MemoryInput::read(std::int64_t offset, std::span<std::uint8_t> into) const {
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    if (offset >= size()) return 0;
    const auto n = std::min(into.size(), bytes_.size() - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return static_cast<std::int64_t>(n);
}

OpenedInput openPictureInput(const std::string& path) {
    // Never waits to open: a FIFO's reads wait for its writer, and a stop ends the wait.
    OpenedFile file = openToRead(path, Readable::FilesAndStreams);
    if (file.error != 0) return refused(systemRefusal(file.error));
    if (!file.fd.valid()) return refused(fileKindRefusal(file.kind, streamsRead()));
    return openPictureInput(file.fd.get());
}

OpenedInput openPictureInput(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return refused(systemRefusal(errno));
    const FileKind kind = kindOf(info.st_mode);
    if (DecodeResult why = fileKindRefusal(kind, streamsRead()); !why.decoded())
        return refused(std::move(why));
    if (kind == FileKind::Stream) return copiedStream(fd);
    // A copy of the descriptor of its own, so that the caller's stays as it is and open.
    Descriptor own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!own.valid()) return refused(systemRefusal(errno));
    return fileInput(std::move(own), info.st_size);
}

}  // namespace imageproc::codecs
