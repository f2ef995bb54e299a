#pragma once

#include <span>
#include <string>
#include <string_view>

namespace imageproc {

class Host;
struct Session;

// The commands of the main window's menus, each written once for every front end.
namespace commands {

inline constexpr std::string_view kImageFilter = "Images|*.GIF;*.BMP;*.JPG|All Files|*.*";
inline constexpr std::string_view kTooLarge =
    "Image too large to process. Please try loading a smaller image.";
inline constexpr std::string_view kReadingPixels = "Reading pixels";

// How Open Image ended.
struct OpenOutcome {
    enum Status {
        Cancelled,  // the dialog was cancelled: nothing changed
        ReadIn,     // the picture is shown and in the store
        Refused,    // wider or higher than 800: message is the too-large message
        Failed,     // not loaded, or a failure on the way: message is what the user was shown
    };
    Status status = Cancelled;
    std::string message;
};

// How Save Image ended.
struct SaveOutcome {
    enum Status {
        Saved,
        Cancelled,  // the dialog was cancelled: nothing written
        Failed,     // nothing written, the old file kept: reason says why, naming no file
    };
    Status status = Cancelled;
    std::string reason;
};

// The message Open Image shows for a picture that cannot get its memory.
inline constexpr std::string_view kNotEnoughMemory = "not enough memory";

OpenOutcome FileOpen(Host& host, Session& session);
// Open Image of the file at the full path, as if it had been chosen in the dialog: the same
// read-in, progress window, caption and messages.
OpenOutcome OpenImageFile(Host& host, Session& session, const std::string& path);
SaveOutcome FileSave(Host& host, Session& session);
void ProcessSmooth(Host& host, Session& session);
void ProcessSharpen(Host& host, Session& session);
void ProcessEmboss(Host& host, Session& session);
void ProcessDiffuse(Host& host, Session& session);
void ProcessPixelize(Host& host, Session& session);
void ProcessSolarize(Host& host, Session& session);

// The filter commands by the names the batch front end takes.
struct NamedCommand {
    std::string_view name;
    void (*run)(Host&, Session&);
};
std::span<const NamedCommand> filterCommands();

}  // namespace commands
}  // namespace imageproc
