#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/Trap.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"

namespace imageproc::commands {

// Writes Picture1's persistent image as a Windows bitmap to the path the user confirms. The
// dialog asks before it replaces a file; a failed write is reported and the old file stays. The
// user reads the path with the reason; the outcome's reason names no file. A file that was
// written but whose folder could not be flushed fails too, its message and reason saying so.
Outcome FileSave(Host& host, Session& /*session*/) {
    CommonDialog& dialog = host.commonDialog();
    dialog.DefaultExt = "*.BMP";
    dialog.setAction(2);
    if (dialog.Cancelled()) return Outcome::cancelled();
    return trapped(host, [&] {
        const WriteResult written = SavePicture(host.picture().pixels(), dialog.FileName);
        if (written.written()) return Outcome::done();
        const std::string message = written.messageFor(dialog.FileName);
        host.message(message);
        return Outcome::failed(written.withoutName(), message, written.error);
    });
}

}  // namespace imageproc::commands
