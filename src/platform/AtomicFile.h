#pragma once

#include <string>
#include <string_view>

namespace imageproc {

// Writes bytes to path without ever leaving a half-written file there: the bytes go to a new
// file beside it, which is flushed to disk and then renamed over the old one. On failure the old
// file is untouched and the result is the reason, worded for a user; on success it is empty.
std::string writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace imageproc
