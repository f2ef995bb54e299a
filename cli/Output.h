#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace imageproc::cli {

enum class OutputFormat { Bmp, Png, Jpeg };

// "bmp", "png", "jpeg" (or "jpg"), in any case, as --format takes them.
std::optional<OutputFormat> formatNamed(std::string_view name);

// The format a file name asks for by its extension, in any case: .bmp, .png, .jpg or .jpeg.
// A name without an extension gets BMP, as Save Image has always written. An extension this
// program does not write gives nothing: that name is refused before any picture is read.
std::optional<OutputFormat> formatOfName(const std::string& path);

// ".bmp", ".png" or ".jpg": what --output-dir gives the outputs of a format.
std::string_view extensionOf(OutputFormat format);

// The highest of the folders above path that are missing (those that making it would make), or
// empty when its folder is there.
std::string highestMissingFolder(const std::string& path);

// Makes the folder and those above it where missing: empty, or why it could not be made.
std::string madeFolder(const std::string& folder);

// Where --output-dir DIR puts an input's result: DIR/<the input's name without its extension>
// with the format's extension.
std::string outputPathIn(const std::string& folder, const std::string& input, OutputFormat format);

// Where --output-dir DIR puts an input's result when it keeps the input's folders: below DIR, the
// input's path below base (base empty: the path as given, as cp --parents keeps it), its name
// given the format's extension. A path that would climb out of DIR (a ".." in it, an absolute one
// without a base, one that is not below base) has no place there: refusal says why.
struct PlaceBelow {
    std::string path;
    std::string refusal;
};
PlaceBelow outputPathBelow(const std::string& folder, const std::string& base,
                           const std::string& input, OutputFormat format);

}  // namespace imageproc::cli
