#include "cli/Save.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/Arguments.h"
#include "cli/CliHost.h"
#include "commands/Commands.h"
#include "platform/AtomicFile.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::cli {

namespace {

// The reason and whether the disk is full, from the error number behind it: no room left, or
// the user's quota used up. A failure without one (an encoder's) is not the disk's.
SaveResult ended(std::string reason, int error = 0) {
    return {std::move(reason), error == ENOSPC || error == EDQUOT};
}

// The file's bytes in the format, or the encoder's reason in reason.
std::string encoded(const PixelBuffer& shown, OutputFormat format, int quality,
                    std::string& reason) {
    if (format == OutputFormat::Bmp) return bitmapFileBytes(shown);
    const codecs::PixelView view{shown.bits(), shown.width(), shown.height(), shown.strideBytes()};
    codecs::Encoded file =
        format == OutputFormat::Png ? codecs::encodePng(view) : codecs::encodeJpeg(view, quality);
    reason = std::move(file.reason);
    return std::move(file.bytes);
}

}  // namespace

SaveResult saveShownPicture(CliHost& host, Session& session, const std::string& output,
                            OutputFormat format, int quality) {
    if (format == OutputFormat::Bmp && output != kStandardStream) {
        host.answerNextDialog(output);
        Outcome saved = commands::FileSave(host, session);
        if (saved.isDone()) return {};
        return ended(std::move(saved.reason), saved.error);
    }
    std::string reason;
    const std::string bytes = encoded(host.picture().pixels(), format, quality, reason);
    if (!reason.empty()) return ended(std::move(reason));
    if (output == kStandardStream) {
        const int error = writeAllTo(STDOUT_FILENO, bytes);
        return error == 0 ? SaveResult{} : ended(std::strerror(error), error);
    }
    const WriteResult written = writeFileAtomically(output, bytes);
    return ended(written.withoutName(), written.error);
}

}  // namespace imageproc::cli
