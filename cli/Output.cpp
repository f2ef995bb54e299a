#include "cli/Output.h"

#include <filesystem>

namespace imageproc::cli {

namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace

std::optional<OutputFormat> formatNamed(std::string_view name) {
    const std::string lower = lowered(name);
    if (lower == "bmp") return OutputFormat::Bmp;
    if (lower == "png") return OutputFormat::Png;
    if (lower == "jpeg" || lower == "jpg") return OutputFormat::Jpeg;
    return std::nullopt;
}

std::optional<OutputFormat> formatOfName(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension.empty() || extension == ".") return OutputFormat::Bmp;
    return formatNamed(std::string_view(extension).substr(1));
}

std::string_view extensionOf(OutputFormat format) {
    switch (format) {
        case OutputFormat::Png:
            return ".png";
        case OutputFormat::Jpeg:
            return ".jpg";
        case OutputFormat::Bmp:
            break;
    }
    return ".bmp";
}

std::string outputPathIn(const std::string& folder, const std::string& input, OutputFormat format) {
    const std::filesystem::path name = std::filesystem::path(input).stem();
    return (std::filesystem::path(folder) / name).string() + std::string(extensionOf(format));
}

std::string madeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? "cannot make the folder: " + error.message() : std::string();
}

}  // namespace imageproc::cli
