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
