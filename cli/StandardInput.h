#pragma once

#include <string>
#include <string_view>

namespace imageproc::cli {

// The picture on standard input, and a path by which the session opens it like any file: the
// file itself when standard input is one, otherwise what the stream holds, copied as cat reads it
// into an unnamed temporary file ($TMPDIR, else /tmp), since a
// picture of any size may come through a pipe. On failure the path is empty and error says why,
// naming no stream: the reporter names it.
// The path of standard input's own file, when it is a regular file.
inline constexpr std::string_view kStandardInputFile = "/proc/self/fd/0";

struct StandardInputPicture {
    std::string path;
    std::string error;
};
StandardInputPicture readStandardInputPicture();

}  // namespace imageproc::cli
