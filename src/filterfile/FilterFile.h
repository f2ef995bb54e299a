#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AtomicFile.h"

// Filter files: the texts of the custom filter dialog, one field per line between double quotes,
// 28 fields in all (size, divisor, bias, the 25 weights by box index).

namespace imageproc::filterfile {

inline constexpr std::size_t kFieldCount = 28;
inline constexpr std::size_t kWeightCount = 25;

// A field longer than this is refused on both sides, so that a damaged file of megabytes on one
// line never ends up in a text box; no filter needs a thousandth of it.
inline constexpr std::size_t kMaxFieldLength = 1 << 20;

// The dialog's texts, as typed: nothing here is a number yet.
struct FilterTexts {
    std::string size;  // "3" or "5"
    std::string divisor;
    std::string bias;
    std::array<std::string, kWeightCount> weights;  // by box index, row by row from the top left

    friend bool operator==(const FilterTexts&, const FilterTexts&) = default;
};

// The fields in file order: size, divisor, bias, weights.
std::vector<std::string> fieldsOf(const FilterTexts& texts);

// Why a text cannot be written as a field ("holds a double quote", "holds a line break", what
// no filter file holds (notText), "is longer than ..."), or empty when it can.
std::string unwritableReason(std::string_view text);

// The bytes of the file: every field between double quotes, each line ended by CR LF. Every text
// must be writable.
std::string fileBytes(const FilterTexts& texts);

// Reads fields the way Save Filter writes them and a little more: a field between double quotes
// or without them, with blanks (spaces, tabs) around it, ended by a comma or a line end (LF,
// CR LF or CR). A quoted field keeps everything between its quotes; a quote left open ends at the
// line end. What follows a closing quote on its line, up to the next comma, is not part of any
// field. Lines that hold nothing are skipped, and so is a UTF-8 byte order mark at the very start
// (some editors begin a text with one). Bytes can come in any number of pieces.
class FieldReader {
public:
    // Takes the next bytes; returns false once it wants no more (every field read, or a field
    // too long).
    bool feed(std::string_view bytes);
    // The end of the file: a field still open is complete.
    void finish();
    // How many bytes it has taken so far: those after are no part of any field it reads.
    std::size_t taken() const { return taken_; }

    const std::vector<std::string>& fields() const { return fields_; }
    bool complete() const { return fields_.size() == kFieldCount; }
    // Set when a field was longer than kMaxFieldLength; the fields before it are kept.
    bool tooLong() const { return tooLong_; }

private:
    enum class State { BeforeField, Unquoted, Quoted, AfterQuoted, Done };

    bool skipsMark(char ch);
    void replayMark();
    void take(char ch);
    void append(char ch);
    void endField();

    State state_ = State::BeforeField;
    std::string field_;
    std::size_t blanks_ = 0;  // trailing blanks of an unquoted field, dropped if it ends there
    std::vector<std::string> fields_;
    bool tooLong_ = false;
    std::size_t taken_ = 0;
    std::size_t markTaken_ = 0;  // bytes of a byte order mark at the start, held back
    bool atStart_ = true;
};

// The fields of a whole file's bytes, as FieldReader reads them.
std::vector<std::string> parseFields(std::string_view bytes);

struct LoadResult {
    enum class Status {
        Complete,       // all 28 fields
        Short,          // the file ended before its 28th field
        CannotOpen,     // nothing read
        CannotRead,     // a read failed, or a field was too long, after the fields read so far
        NotFilterFile,  // bytes no filter file holds (FilterText), or a first field that is no
                        // size: nothing of it is to be used, and fields is empty
    };
    Status status = Status::CannotOpen;
    std::vector<std::string> fields;  // the fields read, at most 28
    std::string reason;               // for a user, naming no file; empty when complete
    std::string message;              // the custom filter dialog's sentence, naming the file
    int error = 0;  // the system's error number where a system call failed (ENOENT), else 0
};

// Reads the first 28 fields of the file at path; nothing after them is read, and only what is
// read is checked to be a filter file's text (FilterText, sizeRefusal). A device is never
// opened (CannotOpen). A FIFO or a socket is refused at once, without waiting for a writer,
// unless readStreams asks to read it as cat would: up to the 28th field or the first field too
// long, no further, its writer waited for until the process is asked to stop (CannotRead).
LoadResult loadFile(const std::string& path, bool readStreams = false);

// Writes the file at path in one piece (beside it first, then renamed over it), as
// writeFileAtomically writes it; a text that cannot be written (unwritableReason) writes
// nothing.
WriteResult saveFile(const std::string& path, const FilterTexts& texts);

}  // namespace imageproc::filterfile
