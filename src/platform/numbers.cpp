#include "platform/numbers.h"

#include <charconv>
#include <system_error>

namespace imageproc::numbers {

namespace {

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Length of the decimal number at the start of text (digits, point, exponent), or 0.
std::size_t numberLength(std::string_view text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i;
}

// The text after its leading blanks and tabs and the sign after them, which negative receives.
std::string_view afterBlanksAndSign(std::string_view text, bool& negative) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    return text.substr(i);
}

}  // namespace

bool startsWithNumber(std::string_view text) {
    bool negative = false;
    return numberLength(afterBlanksAndSign(text, negative)) != 0;
}

double textToNumber(std::string_view text) {
    bool negative = false;
    const std::string_view rest = afterBlanksAndSign(text, negative);
    const std::size_t length = numberLength(rest);
    if (length == 0) return 0.0;

    // from_chars reads only what numberLength accepted, so "inf", "nan" and hexadecimal
    // never get through, and the locale plays no part.
    double value = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + length, value);
    if (error == std::errc::result_out_of_range) {
        // Either too large or too small: tell them apart by the exponent's sign.
        const auto e = rest.substr(0, length).find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < length && rest[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc() || end != rest.data() + length) {
        return 0.0;
    }
    return negative ? -value : value;
}

std::string decimalText(std::int32_t value) {
    return std::to_string(value);
}

std::string formatSeconds(double seconds) {
    if (!std::isfinite(seconds)) return ".000";
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    if (error != std::errc()) return ".000";
    std::string text(buffer, end);
    // "##" has no required digit: drop the zero before the point, keep a minus sign.
    const std::size_t digitStart = text[0] == '-' ? 1 : 0;
    if (text.compare(digitStart, 2, "0.") == 0) text.erase(digitStart, 1);
    if (text == "-.000") text = ".000";
    return text;
}

}  // namespace imageproc::numbers
