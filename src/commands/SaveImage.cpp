#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::commands {

// Writes Picture1's persistent image as a Windows bitmap to the path the user confirms. The
// dialog asks before it replaces a file; a failed write is reported and the old file stays.
SaveOutcome FileSave(Host& host, Session& /*session*/) {
    CommonDialog& dialog = host.commonDialog();
    dialog.DefaultExt = "*.BMP";
    dialog.setAction(2);
    if (dialog.Cancelled()) return {SaveOutcome::Cancelled, {}};
    const PixelBuffer& pixels = host.picture().pixels();
    std::string reason = SavePicture(pixels, dialog.FileName);
    if (reason.empty()) return {SaveOutcome::Saved, {}};
    // The writer's reason names no file; the message names the one that was not written.
    host.message(pixels.empty() ? reason : "Cannot write " + dialog.FileName + ": " + reason);
    return {SaveOutcome::Failed, std::move(reason)};
}

}  // namespace imageproc::commands
