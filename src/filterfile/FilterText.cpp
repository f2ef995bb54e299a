#include "filterfile/FilterText.h"

#include <cstdio>

#include "platform/numbers.h"

namespace imageproc::filterfile {

namespace {

constexpr const char* kNotUtf8 = "holds bytes that are not UTF-8 text";

std::string hexByte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
    return text;
}

}  // namespace

bool FilterText::feed(std::string_view bytes) {
    if (!what_.empty()) return false;
    for (const char ch : bytes) {
        if (!take(static_cast<unsigned char>(ch))) return false;
    }
    return true;
}

// A character cut short by the end is no text either.
bool FilterText::finish() {
    if (!what_.empty()) return false;
    return pending_ == 0 || refuse(kNotUtf8, offset_);
}

bool FilterText::take(unsigned char byte) {
    ++offset_;
    if (pending_ > 0) {
        if (byte < low_ || byte > high_) return refuse(kNotUtf8, offset_);
        --pending_;
        low_ = 0x80;
        high_ = 0xBF;
        return true;
    }
    if (byte == 0) return refuse("holds a NUL byte", offset_);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
        return refuse("holds the control byte " + hexByte(byte), offset_);
    if (byte < 0x80) return true;
    // The lead bytes of UTF-8, and the range of the continuation byte after them: E0 and F0
    // would start overlong forms below A0 and 90, ED a surrogate from A0 on, F4 a code beyond
    // U+10FFFF from 90 on.
    if (byte >= 0xC2 && byte <= 0xDF) {
        pending_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        pending_ = 2;
        if (byte == 0xE0) low_ = 0xA0;
        if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        pending_ = 3;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;
    } else {
        return refuse(kNotUtf8, offset_);
    }
    return true;
}

bool FilterText::refuse(std::string what, std::uint64_t at) {
    what_ = std::move(what);
    at_ = at;
    return false;
}

std::string FilterText::refusal() const {
    if (what_.empty()) return {};
    return what_ + " (byte " + std::to_string(at_) + "), which no filter file holds";
}

std::string notText(std::string_view text) {
    FilterText check;
    if (check.feed(text)) check.finish();
    return check.what();
}

std::string sizeRefusal(std::string_view firstField) {
    if (numbers::startsWithNumber(firstField)) return {};
    return "begins with no number, where a filter file gives its size (3 or 5)";
}

}  // namespace imageproc::filterfile
