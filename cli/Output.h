#pragma once

#include <string>

#include "platform/picture/FormatOfName.h"

namespace imageproc::cli {

// The output formats and the names that ask for them are the picture writers' own
// (FormatOfName.h): a name whose extension this program does not write is refused before any
// picture is read, and --output-dir gives an output its format's extension.
using OutputFormat = codecs::RowFormat;
using codecs::extensionOf;
using codecs::formatNamed;
using codecs::formatOfName;

// Makes the folder and those above it where missing: empty, or why it could not be made.
std::string madeFolder(const std::string& folder);

// Where --output-dir DIR puts an input's result: DIR/<the input's name without its extension>
// with the format's extension.
std::string outputPathIn(const std::string& folder, const std::string& input, OutputFormat format);

}  // namespace imageproc::cli
