#include "cli/Output.h"

#include <filesystem>

namespace imageproc::cli {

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
