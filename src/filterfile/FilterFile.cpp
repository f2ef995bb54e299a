#include "filterfile/FilterFile.h"

#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/Descriptor.h"

namespace imageproc::filterfile {

namespace {

bool isBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

bool isLineEnd(char ch) {
    return ch == '\n' || ch == '\r';
}

std::string systemReason(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::strerror(error);
}

std::string shortReason(const std::string& path, std::size_t fields) {
    if (fields == 0) return "The filter file " + path + " holds no fields.";
    return "The filter file " + path + " ends after " + std::to_string(fields) +
           (fields == 1 ? " field" : " fields") + "; a filter file has 28.";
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
        take(ch);
    }
    return state_ != State::Done;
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
    LoadResult result;
    // Never waits to open: without readStreams a FIFO or a device is refused at once, and with
    // it a FIFO's writer is waited for in the reads, which a stop ends.
    const OpenedFile file =
        openToRead(path, readStreams ? Readable::FilesAndStreams : Readable::Files);
    int readError = 0;
    if (file.error != 0) {
        result.reason = systemReason("Cannot open", path, file.error);
        return result;
    }
    if (file.kind == FileKind::Folder) {
        readError = EISDIR;  // as a read of it says
    } else if (!file.fd.valid()) {
        result.reason = "Cannot open " + path + ": not a regular file";
        return result;
    }

    FieldReader reader;
    char buffer[64 * 1024];
    bool wantsMore = file.fd.valid();
    while (wantsMore) {
        std::size_t got = 0;
        readError = readSome(file.fd.get(), buffer, got);
        if (readError != 0 || got == 0) break;
        wantsMore = reader.feed({buffer, got});
    }
    if (readError == 0 && !reader.tooLong()) reader.finish();
    result.fields = reader.fields();

    if (reader.complete()) {
        result.status = LoadResult::Status::Complete;
    } else if (reader.tooLong()) {
        result.status = LoadResult::Status::CannotRead;
        result.reason = "Cannot read " + path + ": field " +
                        std::to_string(result.fields.size() + 1) + " is longer than " +
                        std::to_string(kMaxFieldLength) + " characters.";
    } else if (readError != 0) {
        result.status = LoadResult::Status::CannotRead;
        result.reason = systemReason("Cannot read", path, readError);
    } else {
        result.status = LoadResult::Status::Short;
        result.reason = shortReason(path, result.fields.size());
    }
    return result;
}

std::string saveFile(const std::string& path, const FilterTexts& texts) {
    for (const std::string& field : fieldsOf(texts)) {
        if (const std::string why = unwritableReason(field); !why.empty()) {
            return "Cannot write " + path + ": a text " + why + ".";
        }
    }
    return writeFileAtomically(path, fileBytes(texts)).messageFor(path);
}

}  // namespace imageproc::filterfile
