#include <filesystem>
#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/Trap.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"
#include "platform/picture/FormatOfName.h"

namespace imageproc::commands {

namespace {

// The name the Save dialog proposes: the one it holds (the file opened, or the one last saved
// to) where its extension is a format Save Image writes, since accepting it then writes that
// format; else the same name with ".bmp", so that accepting it never puts another format's
// bytes under a GIF's or a TIFF's name.
std::string proposedName(const std::string& name) {
    if (name.empty() || codecs::formatOfName(name)) return name;
    return std::filesystem::path(name).replace_extension(".bmp").string();
}

}  // namespace

// Writes Picture1's persistent image to the path the user confirms, in the format its extension
// asks for: a Windows bitmap, as a name without an extension gets, or PNG or JPEG as the command
// line writes them. A name of another extension is refused with a message, nothing written. The
// dialog asks before it replaces a file; a failed write is reported and the old file stays. The
// user reads the path with the reason; the outcome's reason names no file. A file that was
// written but whose folder could not be flushed fails too, its message and reason saying so.
Outcome FileSave(Host& host, Session& /*session*/) {
    CommonDialog& dialog = host.commonDialog();
    dialog.DefaultExt = "*.BMP";
    dialog.FileName = proposedName(dialog.FileName);
    dialog.setAction(2);
    if (dialog.Cancelled()) return Outcome::cancelled();
    if (!codecs::formatOfName(dialog.FileName)) {
        const std::string message =
            "Cannot write " + dialog.FileName + ": " + std::string(codecs::kUnwrittenExtension);
        host.message(message);
        return Outcome::refused(codecs::kUnwrittenExtension, message);
    }
    return trapped(host, [&] {
        const WriteResult written = SavePicture(host.picture().pixels(), dialog.FileName);
        if (written.written()) return Outcome::done();
        const std::string message = written.messageFor(dialog.FileName);
        host.message(message);
        return Outcome::failed(written.withoutName(), message, written.error);
    });
}

}  // namespace imageproc::commands
