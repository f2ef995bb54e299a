#include "cli/Inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
        // The copy of a list that cannot be read twice; -1 when none can be made.
        int error = 0;
        copyFd_ = unnamedTemporaryFile(error).release();
        rereadFd_ = copyFd_;
    }
}

InputList::~InputList() {
    if (copyFd_ >= 0) ::close(copyFd_);
}

std::optional<std::size_t> InputList::knownTotal() const {
    if (fd_ >= 0) return std::nullopt;
    return commandLine_.size();
}

void InputList::keepCopy(const char* bytes, std::size_t size) {
    if (copyFd_ < 0 || writeAll(copyFd_, {bytes, size}) == 0) return;
    // No room for the copy: names are no longer read again.
    ::close(copyFd_);
    copyFd_ = -1;
    rereadFd_ = -1;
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
        if (!complete && end_ - begin_ > kLongestName) {
            tooLong = true;  // dropped, and so is the rest of it until its separator
            begin_ = end_;
        }
        if (!complete && fill()) continue;
        start = buffer_.data() + begin_;  // fill() moves the unread bytes to the front
        if (!complete && end_ == begin_ && !tooLong) return std::nullopt;
        const std::size_t length =
            complete ? static_cast<std::size_t>(found - start) : end_ - begin_;
        if (line_ % kMarkEvery == 0 && rereadFd_ >= 0) marks_.push_back(dropped_ + begin_);
        InputEntry entry{position_++, std::string(start, length), {}};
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

std::optional<std::string> InputList::nameAt(std::size_t position) const {
    if (position < commandLine_.size()) return commandLine_[position];
    const std::size_t line = position - commandLine_.size();
    if (rereadFd_ < 0 || line / kMarkEvery >= marks_.size() || line >= line_) return std::nullopt;
    return lineAt(marks_[line / kMarkEvery], line % kMarkEvery);
}

// The name that starts after `skipped` separators from offset, read with pread so that the
// reading of the list goes on where it was.
std::optional<std::string> InputList::lineAt(std::uint64_t offset, std::size_t skipped) const {
    std::string name;
    char chunk[4096];
    for (;;) {
        const ssize_t n =
            ::pread(rereadFd_, chunk, sizeof chunk, static_cast<off_t>(rereadStart_ + offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return skipped == 0 ? std::optional(name) : std::nullopt;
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
