#pragma once

#include <string>

namespace imageproc::cli {

// The picture on standard input, read whole (up to the loader's size limit) into an anonymous
// in-memory file, and a path by which the loader opens it like any file. On failure the path is
// empty and error says why.
struct StandardInputPicture {
    std::string path;
    std::string error;
};
StandardInputPicture readStandardInputPicture();

// More bytes than any picture the loader takes.
inline constexpr long long kLargestPictureFile = 256LL * 1024 * 1024;

}  // namespace imageproc::cli
