#pragma once

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

// Filter files as the tests make them, spelled out here once rather than through the code under
// test, so that the reader's and the writer's tests never check that code against itself.

namespace imageproc::testing {

// The 28 fields of a filter in file order: the size, divisor and bias texts, then the 25 weight
// texts by box index.
inline std::vector<std::string> filterFields(const std::string& size, const std::string& divisor,
                                             const std::string& bias,
                                             const std::array<std::string, 25>& weights) {
    std::vector<std::string> fields{size, divisor, bias};
    fields.insert(fields.end(), weights.begin(), weights.end());
    return fields;
}

// The bytes of a filter file as Save Filter writes it: every field between double quotes on a
// line of its own, each line ended by CR LF. Any number of fields, for short and long files.
inline std::string filterFileBytes(const std::vector<std::string>& fields) {
    std::string bytes;
    for (const std::string& field : fields)
        bytes.append(1, '"').append(field).append("\"\r\n");
    return bytes;
}

// Writes that file at path and returns the path.
inline std::string writeFilterFile(const std::string& path,
                                   const std::vector<std::string>& fields) {
    const std::string bytes = filterFileBytes(fields);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace imageproc::testing
