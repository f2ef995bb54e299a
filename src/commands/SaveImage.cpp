#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"

namespace imageproc::commands {

// Writes Picture1's persistent image as a Windows bitmap to the path the user confirms. The
// dialog asks before it replaces a file; a failed write is reported and the old file stays.
SaveOutcome FileSave(Host& host, Session& /*session*/) {
    CommonDialog& dialog = host.commonDialog();
    dialog.DefaultExt = "*.BMP";
    dialog.setAction(2);
    if (dialog.Cancelled()) return {SaveOutcome::Cancelled, {}};
    std::string error = SavePicture(host.picture().pixels(), dialog.FileName);
    if (error.empty()) return {SaveOutcome::Saved, {}};
    host.message(error);
    return {SaveOutcome::Failed, std::move(error)};
}

}  // namespace imageproc::commands
