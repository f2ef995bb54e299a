#include "filterfile/FilterFile.h"

#include <cerrno>
#include <cstring>

#include "filterfile/FilterText.h"
#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"

namespace imageproc::filterfile {

namespace {

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isLineEnd(char ch) {
    return ch == '\n' || ch == '\r';
}

// A short file's reason, "holds no fields" or "ends after 5 fields; a filter file has 28".
std::string shortReason(std::size_t fields) {
    if (fields == 0) return "holds no fields";
    return "ends after " + std::to_string(fields) + (fields == 1 ? " field" : " fields") +
           "; a filter file has 28";
}

// The custom filter dialog's sentence, which names the file.
std::string dialogMessage(const LoadResult& result, const std::string& path) {
    switch (result.status) {
        case LoadResult::Status::Complete:
            return {};
        case LoadResult::Status::Short:
            return "The filter file " + path + " " + result.reason + ".";
        case LoadResult::Status::CannotOpen:
            return "Cannot open " + path + ": " + result.reason;
        case LoadResult::Status::NotFilterFile:
            return "Load Filter left the dialog as it was: " + path + " " + result.reason + ".";
        case LoadResult::Status::CannotRead:
            break;
    }
    return "Cannot read " + path + ": " + result.reason;
}

LoadResult ended(LoadResult result, LoadResult::Status status, std::string reason,
                 const std::string& path) {
    result.status = status;
    result.reason = std::move(reason);
    result.message = dialogMessage(result, path);
    return result;
}

}  // namespace

std::vector<std::string> fieldsOf(const FilterTexts& texts) {
    std::vector<std::string> fields{texts.size, texts.divisor, texts.bias};
    fields.insert(fields.end(), texts.weights.begin(), texts.weights.end());
    return fields;
}

std::string unwritableReason(std::string_view text) {
    // A quote would end the field early, and a line break would split it into two fields.
    if (text.find('"') != std::string_view::npos) return "holds a double quote";
    if (text.find_first_of("\r\n") != std::string_view::npos) return "holds a line break";
    // Neither can what no filter file holds: a NUL, another control byte, bytes beyond UTF-8.
    if (std::string why = notText(text); !why.empty()) return why;
    if (text.size() > kMaxFieldLength) {
        return "is longer than " + std::to_string(kMaxFieldLength) + " characters";
    }
    return {};
}

std::string fileBytes(const FilterTexts& texts) {
    std::string bytes;
    for (const std::string& field : fieldsOf(texts)) {
        bytes += '"';
        bytes += field;
        bytes += "\"\r\n";
    }
    return bytes;
}

bool FieldReader::feed(std::string_view bytes) {
    for (const char ch : bytes) {
        if (state_ == State::Done) return false;
        ++taken_;
        if (atStart_ && skipsMark(ch)) continue;
        take(ch);
    }
    return state_ != State::Done;
}

// Holds back the bytes of a byte order mark at the start; bytes that only began like one are
// taken as they came.
bool FieldReader::skipsMark(char ch) {
    if (ch == kByteOrderMark[markTaken_]) {
        if (++markTaken_ == kByteOrderMark.size()) atStart_ = false;
        return true;
    }
    replayMark();
    return false;
}

void FieldReader::replayMark() {
    atStart_ = false;
    for (std::size_t i = 0; i < markTaken_; ++i)
        take(kByteOrderMark[i]);
}

void FieldReader::take(char ch) {
    switch (state_) {
        case State::BeforeField:
            if (ch == '"') {
                state_ = State::Quoted;
            } else if (ch == ',') {
                endField();
            } else if (!isBlank(ch) && !isLineEnd(ch)) {
                state_ = State::Unquoted;
                append(ch);
            }
            break;
        case State::Unquoted:
            if (ch == ',' || isLineEnd(ch)) {
                endField();
            } else {
                blanks_ = isBlank(ch) ? blanks_ + 1 : 0;
                append(ch);
            }
            break;
        case State::Quoted:
            if (ch == '"') {
                state_ = State::AfterQuoted;
            } else if (isLineEnd(ch)) {
                endField();
            } else {
                append(ch);
            }
            break;
        case State::AfterQuoted:
            if (ch == ',' || isLineEnd(ch)) endField();
            break;
        case State::Done:
            break;
    }
}

void FieldReader::append(char ch) {
    if (field_.size() >= kMaxFieldLength) {
        tooLong_ = true;
        state_ = State::Done;
        return;
    }
    field_ += ch;
}

void FieldReader::endField() {
    if (state_ == State::Unquoted) field_.resize(field_.size() - blanks_);
    fields_.push_back(std::move(field_));
    field_.clear();
    blanks_ = 0;
    state_ = fields_.size() == kFieldCount ? State::Done : State::BeforeField;
}

void FieldReader::finish() {
    if (atStart_) replayMark();
    if (state_ == State::Unquoted || state_ == State::Quoted || state_ == State::AfterQuoted) {
        endField();
    }
    state_ = State::Done;
}

std::vector<std::string> parseFields(std::string_view bytes) {
    FieldReader reader;
    reader.feed(bytes);
    reader.finish();
    return reader.fields();
}

LoadResult loadFile(const std::string& path, bool readStreams) {
    using Status = LoadResult::Status;
    LoadResult result;
    // Never waits to open: without readStreams a FIFO or a device is refused at once, and with
    // it a FIFO's writer is waited for in the reads, which a stop ends.
    const OpenedFile file =
        openToRead(path, readStreams ? Readable::FilesAndStreams : Readable::Files);
    int readError = 0;
    if (file.error != 0) {
        result.error = file.error;
        return ended(std::move(result), Status::CannotOpen, std::strerror(file.error), path);
    }
    if (file.kind == FileKind::Folder) {
        readError = EISDIR;  // as a read of it says
    } else if (!file.fd.valid()) {
        return ended(std::move(result), Status::CannotOpen, "not a regular file", path);
    }

    FieldReader reader;
    FilterText text;
    char buffer[64 * 1024];
    bool wantsMore = file.fd.valid();
    while (wantsMore) {
        std::size_t got = 0;
        readError = readSome(file.fd.get(), buffer, got);
        if (readError != 0 || got == 0) break;
        const std::size_t before = reader.taken();
        const bool readerWantsMore = reader.feed({buffer, got});
        wantsMore = text.feed({buffer, reader.taken() - before}) && readerWantsMore;
    }
    if (readError == 0 && !reader.tooLong() && text.refusal().empty()) {
        reader.finish();
        text.finish();
    }
    result.fields = reader.fields();

    // What is no filter file is not used at all, however much of it was read.
    std::string refusal = text.refusal();
    if (refusal.empty() && !result.fields.empty()) refusal = sizeRefusal(result.fields[0]);
    if (!refusal.empty()) {
        result.fields.clear();
        return ended(std::move(result), Status::NotFilterFile, std::move(refusal), path);
    }

    if (reader.complete()) {
        result.status = Status::Complete;
        return result;
    }
    if (reader.tooLong()) {
        const std::string field = std::to_string(result.fields.size() + 1);
        result = ended(
            std::move(result), Status::CannotRead,
            "field " + field + " is longer than " + std::to_string(kMaxFieldLength) + " characters",
            path);
        result.message += '.';
        return result;
    }
    if (readError != 0) {
        result.error = readError;
        return ended(std::move(result), Status::CannotRead, std::strerror(readError), path);
    }
    const std::size_t fields = result.fields.size();
    return ended(std::move(result), Status::Short, shortReason(fields), path);
}

WriteResult saveFile(const std::string& path, const FilterTexts& texts) {
    for (const std::string& field : fieldsOf(texts)) {
        if (const std::string why = unwritableReason(field); !why.empty())
            return {WriteResult::State::NotWritten, "a text " + why + "."};
    }
    return writeFileAtomically(path, fileBytes(texts));
}

}  // namespace imageproc::filterfile
