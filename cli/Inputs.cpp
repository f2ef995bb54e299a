#include "cli/Inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "cli/Interrupt.h"
#include "platform/Descriptor.h"

namespace imageproc::cli {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// One line in this many has its offset kept: reading a name again skips fewer lines than this.
constexpr std::size_t kMarkEvery = 256;

}  // namespace

InputList::InputList(std::vector<std::string> commandLine, int listFd, std::string listName,
                     char separator, bool rereadable)
    : commandLine_(std::move(commandLine)),
      fd_(listFd),
      listName_(std::move(listName)),
      separator_(separator) {
    if (fd_ < 0) {
        atEnd_ = true;
        return;
    }
    if (!rereadable) return;
    struct stat info {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && at >= 0) {
        rereadFd_ = fd_;
        rereadStart_ = static_cast<std::uint64_t>(at);
    } else {
        copied_ = true;
        int error = 0;
        copyFd_ = unnamedTemporaryFile(error).release();
        if (copyFd_ < 0)
            warn("no copy of it can be kept in $TMPDIR (" + std::string(std::strerror(error)) +
                 "); its names are kept in memory instead");
    }
}

InputList::~InputList() {
    if (copyFd_ >= 0) ::close(copyFd_);
}

std::optional<std::size_t> InputList::knownTotal() const {
    if (fd_ >= 0) return std::nullopt;
    return commandLine_.size();
}

void InputList::warn(std::string reason) {
    if (warned_) return;
    warned_ = true;
    warning_ = std::move(reason);
}

void InputList::keepCopy(const char* bytes, std::size_t size) {
    if (!copied_ || lost_) return;
    if (copyFd_ >= 0 && inMemory_.empty()) {
        const int error = writeAll(copyFd_, {bytes, size});
        if (error == 0) {
            inCopyFile_ += size;
            return;
        }
        // The file keeps what it took whole; the rest is read from memory.
        warn("its copy in $TMPDIR can take no more (" + std::string(std::strerror(error)) +
             "); the rest of its names are kept in memory");
    }
    try {
        inMemory_.append(bytes, size);
    } catch (const std::bad_alloc&) {
        lost_ = true;
        warn(
            "not enough memory to keep a copy of its names; outputs are told apart by their "
            "digests alone");
    }
}

// Reads one more chunk after the unread bytes. False at the end of the list, on an interrupt
// or on a read error.
bool InputList::fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        dropped_ += begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + kChunk) buffer_.resize(end_ + kChunk);
    std::size_t got = 0;
    // A list from a FIFO or a pipe waits for its writer until the batch is stopped.
    const int error = readSome(fd_, {buffer_.data() + end_, kChunk}, got);
    if (error == 0 && got > 0) {
        keepCopy(buffer_.data() + end_, got);
        end_ += got;
        return true;
    }
    if (error != 0 && !interrupted()) readError_ = std::strerror(error);
    atEnd_ = true;
    return false;
}

std::optional<InputEntry> InputList::next() {
    if (nextCommandLine_ < commandLine_.size()) {
        return InputEntry{position_++, commandLine_[nextCommandLine_++], {}};
    }
    if (fd_ < 0) return std::nullopt;
    bool tooLong = false;
    for (;;) {
        const char* start = buffer_.data() + begin_;
        const auto* found =
            end_ == begin_
                ? nullptr
                : static_cast<const char*>(std::memchr(start, separator_, end_ - begin_));
        const bool complete = found != nullptr;
        if ((complete ? static_cast<std::size_t>(found - start) : end_ - begin_) > kLongestName) {
            tooLong = true;  // dropped, and so is the rest of it until its separator
            if (!complete) begin_ = end_;
            if (copied_) {
                readError_ = "a line longer than " + std::to_string(kLongestName) +
                             " bytes; the list is read no further";
                atEnd_ = true;
                return std::nullopt;
            }
        }
        if (!complete && fill()) continue;
        start = buffer_.data() + begin_;  // fill() moves the unread bytes to the front
        if (!complete && end_ == begin_ && !tooLong) return std::nullopt;
        const std::size_t length =
            complete ? static_cast<std::size_t>(found - start) : end_ - begin_;
        if (line_ % kMarkEvery == 0 && (rereadFd_ >= 0 || copied_))
            marks_.push_back(dropped_ + begin_);
        InputEntry entry{position_++, tooLong ? std::string() : std::string(start, length), {}};
        begin_ += length + (complete ? 1 : 0);
        ++line_;
        const std::string where = listName_ + ":" + std::to_string(line_);
        if (tooLong) {
            entry.path = where;
            entry.problem = "a name longer than " + std::to_string(kLongestName) + " bytes";
        } else if (entry.path.empty()) {
            entry.path = where;
            entry.problem = "an empty line, where a file name was expected";
        } else if (entry.path.find('\0') != std::string::npos) {
            entry.path = where;
            entry.problem =
                "a name that holds a NUL byte; a list that ends its names with NUL "
                "needs --null";
        }
        return entry;
    }
}

std::optional<std::string> InputList::nameAt(std::size_t position) {
    if (position < commandLine_.size()) return commandLine_[position];
    const std::size_t line = position - commandLine_.size();
    if (line / kMarkEvery >= marks_.size() || line >= line_) return std::nullopt;
    return lineAt(marks_[line / kMarkEvery], line % kMarkEvery);
}

ssize_t InputList::readAgain(std::uint64_t offset, char* into, std::size_t size) const {
    const auto fromFile = [&](int fd, std::uint64_t at) {
        ssize_t n = 0;
        do {
            n = ::pread(fd, into, size, static_cast<off_t>(at));
        } while (n < 0 && errno == EINTR);
        return n;
    };
    if (!copied_) return rereadFd_ < 0 ? -1 : fromFile(rereadFd_, rereadStart_ + offset);
    if (offset < inCopyFile_) {
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, inCopyFile_ - offset));
        return fromFile(copyFd_, offset);
    }
    offset -= inCopyFile_;
    if (offset >= inMemory_.size()) return 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, inMemory_.size() - offset));
    std::memcpy(into, inMemory_.data() + offset, size);
    return static_cast<ssize_t>(size);
}

// The name that starts after `skipped` separators from offset, read without moving the reading
// of the list on.
std::optional<std::string> InputList::lineAt(std::uint64_t offset, std::size_t skipped) {
    std::string name;
    char chunk[4096];
    for (;;) {
        const ssize_t n = readAgain(offset, chunk, sizeof chunk);
        if (n < 0) {
            warn("cannot be read again (" + std::string(std::strerror(errno)) +
                 "); outputs are told apart by their digests alone");
            return std::nullopt;
        }
        // Where the list's bytes end: its last name ends there, unless some were not kept or
        // the list has been cut shorter since.
        if (n == 0) {
            if (skipped == 0 && !lost_) return name;
            if (!lost_)
                warn(
                    "changed while the batch ran; outputs are told apart by their "
                    "digests alone");
            return std::nullopt;
        }
        offset += static_cast<std::uint64_t>(n);
        for (const char ch : std::string_view(chunk, static_cast<std::size_t>(n))) {
            if (ch == separator_) {
                if (skipped == 0) return name;
                --skipped;
            } else if (skipped == 0) {
                if (name.size() >= kLongestName) return std::nullopt;
                name += ch;
            }
        }
    }
}

}  // namespace imageproc::cli
