#include "platform/picture/Refusals.h"

namespace imageproc::codecs::refusal {

namespace {

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

}  // namespace

std::string cutOff(std::string_view format) {
    return joined({"The picture file is cut off: its ", format, " data ends early"});
}

std::string damaged(std::string_view format, std::string_view what) {
    return joined({"The picture file is damaged: its ", format, " ", what});
}

std::string damagedData(std::string_view format, std::string_view what) {
    return joined({"The picture file is damaged: its ", format, " compressed data ", what});
}

std::string inCodecWords(std::string_view format, std::string_view words) {
    return joined({"The picture file is damaged: its ", format, " data is wrong (", words, ")"});
}

std::string unsupported(std::string_view what) {
    return joined({"The picture file uses ", what, ", which this program does not read"});
}

std::string noPicture(std::string_view format, std::string_view what) {
    return joined({"The file holds no picture: its ", format, " data ", what});
}

std::string tooLarge(std::string_view why) {
    return joined({"The picture is too large to load: ", why});
}

}  // namespace imageproc::codecs::refusal
