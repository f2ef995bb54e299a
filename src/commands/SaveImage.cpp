#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/Trap.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"

namespace imageproc::commands {

// Writes Picture1's persistent image as a Windows bitmap to the path the user confirms. The
// dialog asks before it replaces a file; a failed write is reported and the old file stays.
Outcome FileSave(Host& host, Session& /*session*/) {
    CommonDialog& dialog = host.commonDialog();
    dialog.DefaultExt = "*.BMP";
    dialog.setAction(2);
    if (dialog.Cancelled()) return Outcome::cancelled();
    return trapped(host, [&] {
        const std::string error = SavePicture(host.picture().pixels(), dialog.FileName);
        if (error.empty()) return Outcome::done();
        host.message(error);
        return Outcome::failed(error, error);
    });
}

}  // namespace imageproc::commands
