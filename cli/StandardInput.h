#pragma once

#include <cstdint>
#include <string>

namespace imageproc::cli {

// The picture on standard input, read into an anonymous in-memory file, and a path by which the
// loader opens it like any file. At most largestFile + 1 bytes are read: a longer stream is not
// read to its end, and the loader refuses what was read as too large, in its own words. On
// failure the path is empty and error says why, naming no stream: the reporter names it.
struct StandardInputPicture {
    std::string path;
    std::string error;
};
StandardInputPicture readStandardInputPicture(std::int64_t largestFile);

}  // namespace imageproc::cli
