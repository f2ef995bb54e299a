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

// Makes the folder and those above it where missing: empty, or why it could not be made.
std::string madeFolder(const std::string& folder);

// Where --output-dir DIR puts an input's result: DIR/<the input's name without its extension>
// with the format's extension.
std::string outputPathIn(const std::string& folder, const std::string& input, OutputFormat format);

}  // namespace imageproc::cli
