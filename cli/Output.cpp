#include "cli/Output.h"

#include <filesystem>

namespace imageproc::cli {

std::string outputPathIn(const std::string& folder, const std::string& input, OutputFormat format) {
    const std::filesystem::path name = std::filesystem::path(input).stem();
    return (std::filesystem::path(folder) / name).string() + std::string(extensionOf(format));
}

PlaceBelow outputPathBelow(const std::string& folder, const std::string& base,
                           const std::string& input, OutputFormat format) {
    using std::filesystem::path;
    path kept = path(input);
    if (!base.empty()) {
        // Lexically, as the names are given: both made absolute when either is.
        path from = path(base);
        if (kept.is_absolute() != from.is_absolute()) {
            std::error_code unknown;
            kept = std::filesystem::absolute(kept, unknown);
            from = std::filesystem::absolute(from, unknown);
            if (unknown) return {{}, "cannot tell where it lies: " + unknown.message()};
        }
        kept = kept.lexically_normal().lexically_relative(from.lexically_normal());
        if (kept.empty() || *kept.begin() == "..")
            return {{}, "not below the --base folder, so it has no place under the output folder"};
    } else if (kept.is_absolute()) {
        return {{}, "an absolute name would climb out of the output folder; give --base"};
    }
    for (const path& part : kept) {
        if (part == "..") return {{}, "a name through '..' would climb out of the output folder"};
    }
    kept = kept.lexically_normal();
    if (!kept.has_filename() || kept.filename() == ".")
        return {{}, "names a folder, not a picture"};
    return {(path(folder) / kept.parent_path() / kept.stem()).string() +
                std::string(extensionOf(format)),
            {}};
}

std::string highestMissingFolder(const std::string& path) {
    std::string missing;
    std::error_code unseen;
    for (std::filesystem::path folder = std::filesystem::path(path).parent_path();
         !folder.empty() && !std::filesystem::exists(folder, unseen); folder = folder.parent_path())
        missing = folder.string();
    return missing;
}

std::string madeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? "cannot make the folder: " + error.message() : std::string();
}

}  // namespace imageproc::cli
