// Feeds arbitrary bytes to the filter file reader. Beyond not crashing, it checks what the reader
// promises: at most 28 fields, none longer than the limit, the same fields however the bytes are
// pieced, and fields that can be written read back unchanged; and that the text check refuses the
// same byte however the bytes are pieced.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "filterfile/FilterFile.h"
#include "filterfile/FilterText.h"

namespace {

using imageproc::filterfile::FieldReader;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "filter file reader: %s\n", what);
    std::abort();
}

std::vector<std::string> readPieced(std::string_view bytes, std::size_t cut) {
    FieldReader reader;
    if (reader.feed(bytes.substr(0, cut))) reader.feed(bytes.substr(cut));
    reader.finish();
    return reader.fields();
}

// The fields as Save Filter writes them, as many as there are.
std::string written(const std::vector<std::string>& fields) {
    std::string bytes;
    for (const std::string& field : fields)
        bytes.append(1, '"').append(field).append("\"\r\n");
    return bytes;
}

std::string textRefusal(std::string_view bytes, std::size_t cut) {
    imageproc::filterfile::FilterText check;
    if (check.feed(bytes.substr(0, cut)) && check.feed(bytes.substr(cut))) check.finish();
    return check.refusal();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ff = imageproc::filterfile;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> fields = ff::parseFields(bytes);

    require(fields.size() <= ff::kFieldCount, "more than 28 fields");
    bool writable = true;
    for (const std::string& field : fields) {
        require(field.size() <= ff::kMaxFieldLength, "a field beyond the limit");
        writable = writable && ff::unwritableReason(field).empty();
    }

    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    require(readPieced(bytes, cut) == fields, "the fields depend on how the bytes are pieced");
    require(textRefusal(bytes, cut) == textRefusal(bytes, size),
            "the text check depends on how the bytes are pieced");

    if (writable) {
        require(ff::parseFields(written(fields)) == fields, "written fields read back otherwise");
        if (fields.size() == ff::kFieldCount) {
            ff::FilterTexts texts{fields[0], fields[1], fields[2], {}};
            for (std::size_t i = 0; i < ff::kWeightCount; ++i)
                texts.weights[i] = fields[3 + i];
            require(ff::fileBytes(texts) == written(fields), "the file's bytes differ");
        }
    }
    return 0;
}
