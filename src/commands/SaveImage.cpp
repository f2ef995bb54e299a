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
    const WriteResult written = SavePicture(pixels, dialog.FileName);
    if (written.written()) return {SaveOutcome::Saved, {}};
    // The writer's reason names no file; the message names the one that was not written.
    host.message(pixels.empty() ? written.reason : written.messageFor(dialog.FileName));
    return {SaveOutcome::Failed, written.withoutName()};
}

}  // namespace imageproc::commands
