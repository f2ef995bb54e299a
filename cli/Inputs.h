#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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
// any path (kLongestName), which is skipped to its end without being held, and, in a list of
// lines, a name that holds a NUL byte.
//
// With rereadable set, an entry's name can be had again by its position (nameAt) without being
// kept: a list in a regular file is read again where the entry was; any other list (a pipe, a
// FIFO, a device) is copied, as it is read, into an unnamed temporary file that is read instead,
// or into memory when $TMPDIR takes no file or no more of it. Such a list is read no further
// than a line longer than kLongestName: what it holds past that is no list of names, and its
// copy would have no bound.
class InputList {
public:
    // listFd < 0: no list. listName is how messages name the list ("standard input" for "-").
    InputList(std::vector<std::string> commandLine, int listFd, std::string listName,
              char separator, bool rereadable = false);
    ~InputList();
    InputList(const InputList&) = delete;
    InputList& operator=(const InputList&) = delete;

    // The next entry, or nothing at the end of the list or when reading it failed (readError).
    std::optional<InputEntry> next();

    // The name of an entry that next() has given, read again; nothing when it cannot be (the
    // list is not rereadable, or it changed, or there was no room for its copy).
    std::optional<std::string> nameAt(std::size_t position);

    // Why names are not read again as they should be (kept in memory, or not had at all), the
    // first time that happened; empty before and after.
    std::string takeWarning() { return std::exchange(warning_, {}); }

    // Why the list could not be read to its end, or empty.
    const std::string& readError() const { return readError_; }

    // How many entries there are, when no list is read.
    std::optional<std::size_t> knownTotal() const;

private:
    bool fill();
    void keepCopy(const char* bytes, std::size_t size);
    void warn(std::string reason);
    std::optional<std::string> lineAt(std::uint64_t offset, std::size_t skipped);
    // Reads the kept bytes of the list from offset: how many (0 past them), or -1 on an error.
    ssize_t readAgain(std::uint64_t offset, char* into, std::size_t size) const;

    std::vector<std::string> commandLine_;
    std::size_t nextCommandLine_ = 0;
    int fd_;
    std::string listName_;
    char separator_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // unread bytes: buffer_[begin_, end_)
    std::size_t end_ = 0;
    std::uint64_t dropped_ = 0;  // the list's bytes before buffer_[0]
    bool atEnd_ = false;
    std::size_t line_ = 0;
    std::size_t position_ = 0;
    std::string readError_;

    // Where the list is read again: the list itself from its first offset, or its copy.
    int rereadFd_ = -1;
    std::uint64_t rereadStart_ = 0;
    std::vector<std::uint64_t> marks_;  // the offset of every kMarkEvery-th line
    // The copy of a list that cannot be read twice: its first bytes in a file (owned), the rest
    // in memory from where the file took no more; lost when there was no memory either.
    bool copied_ = false;
    int copyFd_ = -1;
    std::uint64_t inCopyFile_ = 0;
    std::string inMemory_;
    bool lost_ = false;
    std::string warning_;
    bool warned_ = false;
};

// A name longer than this is no path any system takes.
inline constexpr std::size_t kLongestName = 65536;

}  // namespace imageproc::cli
