#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/picture/RowEncoder.h"

// Which of the formats this program writes a file name asks for: the one place the command
// line, the library and Save Image read an output's extension.

namespace imageproc::codecs {

// "bmp", "png", "jpeg" (or "jpg"), in any case, as the command line's --format takes them.
std::optional<RowFormat> formatNamed(std::string_view name);

// The format a file name asks for by its extension, in any case: .bmp, .png, .jpg or .jpeg.
// A name without an extension gets BMP, as Save Image has always written. An extension this
// program does not write gives nothing, and the name is refused in kUnwrittenExtension's words.
std::optional<RowFormat> formatOfName(const std::string& path);

inline constexpr std::string_view kUnwrittenExtension =
    "its extension is none of .bmp, .png, .jpg and .jpeg";

// ".bmp", ".png" or ".jpg": the extension a name of the format is given.
std::string_view extensionOf(RowFormat format);

}  // namespace imageproc::codecs
