#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/OutputFile.h"
#include "platform/SystemCalls.h"

namespace imageproc {

namespace detail {
namespace {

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
        return DescriptorWriter(fd, atomicFileCalls().write).writeAll(view->bytes());
    return writeAll(fd, source);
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
    OutputFile output;
    // "-" is a file's name here, not standard output.
    const WriteResult opened = output.open(path == "-" ? "./-" : path);
    if (!opened.written()) return opened;
    if (const int error = writeSource(output.fd(), bytes))
        return {WriteResult::State::NotWritten, std::strerror(error), error};
    return output.commit();
}

}  // namespace imageproc
