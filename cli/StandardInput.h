#pragma once

#include <string>

namespace imageproc::cli {

// The picture on standard input, and a path by which the session opens it like any file: the
// file itself when standard input is one, otherwise what the stream holds, copied as cat reads it
// into an unnamed temporary file ($TMPDIR, else /tmp), since a
// picture of any size may come through a pipe. On failure the path is empty and error says why,
// naming no stream: the reporter names it.
struct StandardInputPicture {
    std::string path;
    std::string error;
};
StandardInputPicture readStandardInputPicture();

}  // namespace imageproc::cli
