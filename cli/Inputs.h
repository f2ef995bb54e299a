#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace imageproc::cli {

// One entry of the batch: a picture to process, or a line of the input list that names none.
struct InputEntry {
    std::size_t position = 0;  // in the whole batch, from 0: the command line's inputs first
    std::string path;          // as given
    std::string problem;       // not empty: why this entry names no file (path says where)
};

// The batch's inputs in order: those of the command line, then those of an input list, read
// from its descriptor as they are needed, so that a list of any length takes the memory of a
// few names. An empty name in the list is an entry with a problem; so is a name longer than
// any path, which is skipped to its end without being held.
class InputList {
public:
    // listFd < 0: no list. listName is how messages name the list ("-" for standard input).
    InputList(std::vector<std::string> commandLine, int listFd, std::string listName,
              char separator);

    // The next entry, or nothing at the end of the list or when reading it failed (readError).
    std::optional<InputEntry> next();

    // Why the list could not be read to its end, or empty.
    const std::string& readError() const { return readError_; }

    // How many entries there are, when no list is read.
    std::optional<std::size_t> knownTotal() const;

private:
    bool fill();

    std::vector<std::string> commandLine_;
    std::size_t nextCommandLine_ = 0;
    int fd_;
    std::string listName_;
    char separator_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // unread bytes: buffer_[begin_, end_)
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::size_t line_ = 0;
    std::size_t position_ = 0;
    std::string readError_;
};

// A name longer than this is no path any system takes.
inline constexpr std::size_t kLongestName = 65536;

}  // namespace imageproc::cli
