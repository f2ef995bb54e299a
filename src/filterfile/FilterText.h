#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What no filter file holds, written once for every reader of filter files (the dialog's Load
// Filter, the command line's custom=FILE). A filter file is UTF-8 text, as Save Filter writes the
// dialog's texts, and it begins with its size: a picture, a NUL, a control byte or a first field
// without a number is some other file, and loading it would fill the boxes with junk.

namespace imageproc::filterfile {

// Checks the bytes of a file as they are read, in any number of pieces: UTF-8 (no overlong
// form, no surrogate, nothing beyond U+10FFFF), and no control byte but tab, CR and LF.
class FilterText {
public:
    // Takes the next bytes; false from the first one that is not text on, with refusal() set.
    bool feed(std::string_view bytes);
    // The end of the bytes read: false when they end inside a character.
    bool finish();

    // Why the bytes are no filter file's ("holds a NUL byte (byte 7), which no filter file
    // holds"), or empty.
    std::string refusal() const;
    // The same without the place: "holds a NUL byte", "holds the control byte 0x1B", "holds
    // bytes that are not UTF-8 text".
    const std::string& what() const { return what_; }

private:
    bool take(unsigned char byte);
    bool refuse(std::string what, std::uint64_t at);

    std::uint64_t offset_ = 0;  // bytes taken so far
    int pending_ = 0;           // continuation bytes the character under way still needs
    unsigned char low_ = 0x80;  // the range of the next continuation byte
    unsigned char high_ = 0xBF;
    std::string what_;
    std::uint64_t at_ = 0;  // the byte, counted from 1, that made the bytes no text
};

// Whether a text can stand in a filter file as far as its bytes go: empty when it can, else
// what() of its first byte that cannot.
std::string notText(std::string_view text);

// Why a first field is no filter file's size, or empty: the size is a number ("3", " 5 ",
// "3.0"), and a field that does not begin with one says that the file is no filter file.
std::string sizeRefusal(std::string_view firstField);

}  // namespace imageproc::filterfile
