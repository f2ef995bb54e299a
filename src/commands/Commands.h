#pragma once

#include <span>
#include <string>
#include <string_view>

#include "filters/Outcome.h"

namespace imageproc {

class Host;
struct Session;

// The commands of the main window's menus, each written once for every front end.
namespace commands {

inline constexpr std::string_view kImageFilter = "Images|*.GIF;*.BMP;*.JPG|All Files|*.*";
inline constexpr std::string_view kTooLarge =
    "Image too large to process. Please try loading a smaller image.";
inline constexpr std::string_view kReadingPixels = "Reading pixels";

// Every command returns its Outcome (filters/Outcome.h) once the user has seen its message.
// Memory that cannot be had anywhere in a command fails it with "not enough memory".

// Open Image: Done once the picture is shown and in the store; Refused for a picture wider or
// higher than 800 (the too-large message); Failed when it cannot be loaded, with the loader's
// reason; Cancelled when the dialog was.
Outcome FileOpen(Host& host, Session& session);
// Open Image of the file at the full path, as if it had been chosen in the dialog: the same
// read-in, progress window, caption and messages, except that a file that cannot be loaded is
// named in its message ("Cannot open PATH: reason"), since no dialog showed which it was.
Outcome OpenImageFile(Host& host, Session& session, const std::string& path);
// Save Image: Done once the file is written; Failed, the old file kept, with the writer's
// reason; Cancelled when the dialog was.
Outcome FileSave(Host& host, Session& session);
// The filter commands: Done with the completion message, or Failed when the run could not get
// its work surface.
Outcome ProcessSmooth(Host& host, Session& session);
Outcome ProcessSharpen(Host& host, Session& session);
Outcome ProcessEmboss(Host& host, Session& session);
Outcome ProcessDiffuse(Host& host, Session& session);
Outcome ProcessPixelize(Host& host, Session& session);
Outcome ProcessSolarize(Host& host, Session& session);

// The filter commands by the names the batch front end takes.
struct NamedCommand {
    std::string_view name;
    Outcome (*run)(Host&, Session&);
};
std::span<const NamedCommand> filterCommands();

}  // namespace commands
}  // namespace imageproc
