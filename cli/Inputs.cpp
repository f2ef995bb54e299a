#include "cli/Inputs.h"

#include <algorithm>
#include <cstring>

#include "cli/Interrupt.h"
#include "platform/Descriptor.h"

namespace imageproc::cli {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

InputList::InputList(std::vector<std::string> commandLine, int listFd, std::string listName,
                     char separator)
    : commandLine_(std::move(commandLine)),
      fd_(listFd),
      listName_(std::move(listName)),
      separator_(separator) {
    if (fd_ < 0) atEnd_ = true;
}

std::optional<std::size_t> InputList::knownTotal() const {
    if (fd_ >= 0) return std::nullopt;
    return commandLine_.size();
}

// Reads one more chunk after the unread bytes. False at the end of the list, on an interrupt
// or on a read error.
bool InputList::fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + kChunk) buffer_.resize(end_ + kChunk);
    std::size_t got = 0;
    // A list from a FIFO or a pipe waits for its writer until the batch is stopped.
    const int error = readSome(fd_, {buffer_.data() + end_, kChunk}, got);
    if (error == 0 && got > 0) {
        end_ += got;
        return true;
    }
    if (error != 0 && !interrupted())
        readError_ = "Cannot read " + listName_ + ": " + std::strerror(error);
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
        }
        return entry;
    }
}

}  // namespace imageproc::cli
