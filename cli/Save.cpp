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

// The writers give the system's own words, so a full disk reads as these.
bool meansDiskFull(const std::string& reason) {
    return reason == std::strerror(ENOSPC) || reason == std::strerror(EDQUOT);
}

SaveResult ended(std::string reason) {
    const bool full = meansDiskFull(reason);
    return {std::move(reason), full};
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
        return ended(std::move(saved.reason));
    }
    std::string reason;
    const std::string bytes = encoded(host.picture().pixels(), format, quality, reason);
    if (!reason.empty()) return ended(std::move(reason));
    if (output == kStandardStream) return ended(writeAllTo(STDOUT_FILENO, bytes));
    return ended(writeFileAtomically(output, bytes).withoutName());
}

}  // namespace imageproc::cli
