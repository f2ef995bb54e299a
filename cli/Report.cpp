#include "cli/Report.h"

#include <cstddef>
#include <cstdint>

namespace imageproc::cli {

namespace {

// The length of the printing UTF-8 character that starts text, or 0 when it starts with a byte
// that does not print: a control, DEL, a C1 control, a line or paragraph separator, or a byte of
// no valid character (overlong forms, surrogates, beyond U+10FFFF, cut off).
std::size_t printingCharacter(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return first >= 0x20 && first != 0x7F ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF) return 0;
    if (code >= 0xD800 && code <= 0xDFFF) return 0;
    if (code < 0xA0 || code == 0x2028 || code == 0x2029) return 0;
    return length;
}

bool printsAsItIs(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = printingCharacter(name.substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

void appendEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\a':
            out += "\\a";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\v':
            out += "\\v";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            break;
    }
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

std::string line(std::string_view file, std::string_view middle, std::string_view reason) {
    std::string text(kProgram);
    text += ": ";
    text += quotedName(file);
    text += ": ";
    text += middle;
    text += reason;
    text += '\n';
    return text;
}

}  // namespace

std::string quotedName(std::string_view name) {
    if (printsAsItIs(name)) return std::string(name);
    // Alternates between a '...' run of printing characters and a $'...' run of escapes.
    enum class Run { Plain, Escaped } run = Run::Plain;
    std::string out = "'";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = printingCharacter(name.substr(at));
        if (length == 0) {
            if (run == Run::Plain) out += "'$'";
            run = Run::Escaped;
            appendEscape(out, static_cast<unsigned char>(name[at]));
            ++at;
            continue;
        }
        if (run == Run::Escaped) out += "''";
        run = Run::Plain;
        if (name[at] == '\'') {
            out += "'\\''";
        } else {
            out.append(name, at, length);
        }
        at += length;
    }
    out += '\'';
    return out;
}

std::string problemLine(std::string_view file, std::string_view reason) {
    return line(file, "", reason);
}

std::string warningLine(std::string_view file, std::string_view reason) {
    return line(file, "warning: ", reason);
}

std::string programLine(std::string_view reason) {
    std::string text(kProgram);
    text += ": ";
    text += reason;
    text += '\n';
    return text;
}

}  // namespace imageproc::cli
