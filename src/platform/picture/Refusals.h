#pragma once

#include <string>
#include <string_view>

// The words the decoders refuse a picture in, the same in every format, so that one fault reads
// the same whichever decoder found it. `format` is "BMP", "GIF", "JPEG" or "PNG". No reason
// names the file: whoever reports it does.

namespace imageproc::codecs::refusal {

// The file ends before the picture does: "The picture file is cut off: its GIF data ends early".
std::string cutOff(std::string_view format);

// A block of the file is wrong; `what` follows "its FORMAT ": "The picture file is damaged: its
// BMP header gives 7 bits per pixel".
std::string damaged(std::string_view format, std::string_view what);

// The compressed pixels cannot be decoded as they are (entropy codes, LZW, zlib, RLE); `what`
// follows "its FORMAT compressed data ": "The picture file is damaged: its GIF compressed data
// has an LZW code beyond the table".
std::string damagedData(std::string_view format, std::string_view what);

// A codec's own words where none of ours fit: "The picture file is damaged: its PNG data is
// wrong (invalid chunk length)".
std::string inCodecWords(std::string_view format, std::string_view words);

// A kind of file the decoders do not read: "The picture file uses BMP with JPEG compression,
// which this program does not read".
std::string unsupported(std::string_view what);

// A file of the format without a picture in it: "The file holds no picture: its GIF data has no
// image".
std::string noPicture(std::string_view format, std::string_view what);

// More than the limits allow: "The picture is too large to load: 9000 x 9000 pixels need more
// than 256 MB".
std::string tooLarge(std::string_view why);

}  // namespace imageproc::codecs::refusal
