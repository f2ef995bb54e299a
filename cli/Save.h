#pragma once

#include <string>

#include "cli/Output.h"

namespace imageproc {
class CliHost;
struct Session;
}  // namespace imageproc

namespace imageproc::cli {

// How a save ended: empty reason on success; otherwise the reason, naming no file.
struct SaveResult {
    std::string reason;
    bool diskFull = false;  // the output's disk has no room left (no space, or over a quota)

    bool saved() const { return reason.empty(); }
};

// Saves the picture the session shows, by one of three ways: a BMP file through Save Image
// itself, so that its bytes are the desktop program's; a PNG or JPEG file through its encoder,
// written atomically; and any format to standard output ("-").
SaveResult saveShownPicture(CliHost& host, Session& session, const std::string& output,
                            OutputFormat format, int quality);

}  // namespace imageproc::cli
