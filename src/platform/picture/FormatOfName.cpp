#include "platform/picture/FormatOfName.h"

#include <filesystem>

namespace imageproc::codecs {

namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace

std::optional<RowFormat> formatNamed(std::string_view name) {
    const std::string lower = lowered(name);
    if (lower == "bmp") return RowFormat::Bmp;
    if (lower == "png") return RowFormat::Png;
    if (lower == "jpeg" || lower == "jpg") return RowFormat::Jpeg;
    return std::nullopt;
}

std::optional<RowFormat> formatOfName(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty() || extension == ".") return RowFormat::Bmp;
    return formatNamed(std::string_view(extension).substr(1));
}

std::string_view extensionOf(RowFormat format) {
    switch (format) {
        case RowFormat::Png:
            return ".png";
        case RowFormat::Jpeg:
            return ".jpg";
        case RowFormat::Bmp:
            break;
    }
    return ".bmp";
}

}  // namespace imageproc::codecs
