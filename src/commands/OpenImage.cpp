#include <algorithm>
#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/ReadIn.h"
#include "commands/Session.h"
#include "commands/Trap.h"
#include "filters/Colour.h"
#include "filters/Progress.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"
#include "platform/gdi.h"
#include "platform/numbers.h"
#include "platform/picture/PictureLoader.h"

namespace imageproc::commands {

// Copies every pixel of Picture1 into the store, row by row, with the progress value and one
// pass of the event pump after each row. The row end is fixed at the start; the column end, the
// progress divisor and the picture follow whatever a command run inside the pump loaded.
void readIn(Host& host, ImgMod& img) {
    const std::int32_t rowEnd = std::min<std::int32_t>(img.ImageHeight, kMaxImageSize) - 1;
    for (std::int32_t y = 0; y <= rowEnd; ++y) {
        const std::int32_t columnEnd = std::min<std::int32_t>(img.ImageWidth, kMaxImageSize) - 1;
        // Taken once a row: only the pump, between rows, can replace the picture.
        const gdi::Dc dc = host.picture().dc();
        auto& records = img.PixelStore[y];
        if (columnEnd >= 0 && dc.surface.contains(columnEnd, y)) {
            // Every pixel of the row is there, so GetPixel would give its colour, never -1, and
            // the split of a colour from 0 to 0xFFFFFF is its three bytes: read them straight.
            const auto pixels = static_cast<std::size_t>(columnEnd) + 1;
            channelsOfRow(std::span(dc.surface.row(y), pixels), std::span(records).first(pixels));
        } else {
            for (std::int32_t x = 0; x <= columnEnd; ++x) {
                records[x] = splitColour(gdi::GetPixel(dc, x, y));
            }
        }
        host.setProgress(progressValue(y, img.ImageHeight));
        host.pumpEvents();
    }
}

namespace {

// A picture larger than the store: refused with its message.
Outcome refuseAsTooLarge(Host& host) {
    host.message(kTooLarge);
    return Outcome::refused(kTooLarge, kTooLarge);
}

// How a file is said in its failure's message: not at all when the user has just chosen it in
// the dialog; by its path when it was named on the command line or dropped, where nothing else
// on the screen says which file the reason is about.
enum class Naming { Chosen, Named };

// Loading the picture and everything after it, showing the message of a refusal or a failure.
// A refusal the loader makes from the header alone (the batch front end's size limit) is the
// too-large refusal.
Outcome loadAndReadIn(Host& host, Session& session, CommonDialog& dialog, Naming naming) {
    ImgMod& img = session.imgMod;
    const LoadOptions options = host.pictureLoadOptions();
    codecs::DecodeResult loaded =
        LoadPicture(dialog.FileName, options, session.spare, session.fileBytes);
    session.releaseLargeFileBytes();
    if (loaded.status == codecs::DecodeStatus::Unrecognised) {
        loaded = host.readUnrecognised(dialog.FileName, options, session.spare, std::move(loaded));
    }
    if (loaded.status == codecs::DecodeStatus::Oversized) return refuseAsTooLarge(host);
    if (!loaded.decoded()) {
        const std::string message = naming == Naming::Named
                                        ? "Cannot open " + dialog.FileName + ": " + loaded.reason
                                        : loaded.reason;
        host.message(message);
        return Outcome::failed(loaded.reason, message);
    }

    // Picture1 takes the decoded pixels by exchange; the spare keeps the former picture's
    // memory for the next Open Image.
    PersistentImage& picture = host.picture();
    picture.take(session.spare);
    host.repaintWindow();

    img.ImageWidth = numbers::toInt16(picture.innerWidth());
    img.ImageHeight = numbers::toInt16(picture.innerHeight());
    if (img.ImageWidth > kMaxImageSize || img.ImageHeight > kMaxImageSize) {
        return refuseAsTooLarge(host);
    }

    host.fitWindowToPicture();
    host.showProgress(kReadingPixels);
    session.prepareStore(img.ImageWidth, img.ImageHeight);
    readIn(host, img);
    host.hideProgress();

    host.setCaption(dialog.FileTitle() + "    (" + numbers::decimalText(img.ImageWidth) + ", " +
                    numbers::decimalText(img.ImageHeight) + ")");
    return Outcome::done();
}

// Every failure from the loading on is trapped and its description shown. A refused or failed
// picture leaves no image loaded; nothing else is undone, and the progress window, if it was
// shown, stays until the next user hides it.
Outcome openChosenFile(Host& host, Session& session, CommonDialog& dialog, Naming naming) {
    Outcome outcome = trapped(host, [&] { return loadAndReadIn(host, session, dialog, naming); });
    if (outcome.kind == Outcome::Kind::Refused || outcome.kind == Outcome::Kind::Failed) {
        session.imgMod.ImageWidth = 0;
        session.imgMod.ImageHeight = 0;
    }
    return outcome;
}

}  // namespace

// A cancelled dialog leaves FileName empty, as it was set here.
Outcome FileOpen(Host& host, Session& session) {
    CommonDialog& dialog = host.commonDialog();
    dialog.InitDir = host.programFolder();
    dialog.FileName = "";
    dialog.Filter = kImageFilter;
    dialog.setAction(1);
    if (dialog.Cancelled()) return Outcome::cancelled();
    return openChosenFile(host, session, dialog, Naming::Chosen);
}

// The dialog is prepared as FileOpen prepares it, so that Save Image then finds it as after a
// choice in it.
Outcome OpenImageFile(Host& host, Session& session, const std::string& path) {
    CommonDialog& dialog = host.commonDialog();
    dialog.InitDir = host.programFolder();
    dialog.Filter = kImageFilter;
    dialog.takeChoice(path);
    return openChosenFile(host, session, dialog, Naming::Named);
}

}  // namespace imageproc::commands
