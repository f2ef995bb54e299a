#include <algorithm>
#include <exception>
#include <string>

#include "commands/Commands.h"
#include "commands/Host.h"
#include "commands/ReadIn.h"
#include "commands/Session.h"
#include "filters/Colour.h"
#include "filters/Progress.h"
#include "platform/CommonDialog.h"
#include "platform/Failure.h"
#include "platform/PersistentImage.h"
#include "platform/PictureFile.h"
#include "platform/gdi.h"
#include "platform/numbers.h"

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
        for (std::int32_t x = 0; x <= columnEnd; ++x) {
            records[x] = splitColour(gdi::GetPixel(dc, x, y));
        }
        host.setProgress(progressValue(y, img.ImageHeight));
        host.pumpEvents();
    }
}

namespace {

// Steps 4 to 12: everything that may fail, for the caller's trap.
void loadAndReadIn(Host& host, ImgMod& img, CommonDialog& dialog) {
    LoadedPicture loaded = LoadPicture(dialog.FileName);
    if (loaded.image.isNull()) throw Failure(loaded.error);
    PersistentImage& picture = host.picture();
    picture.take(loaded.image);
    host.repaintWindow();

    img.ImageWidth = numbers::toInt16(picture.innerWidth());
    img.ImageHeight = numbers::toInt16(picture.innerHeight());
    if (img.ImageWidth > kMaxImageSize || img.ImageHeight > kMaxImageSize) {
        host.message(kTooLarge);
        img.ImageWidth = 0;
        img.ImageHeight = 0;
        return;
    }

    host.fitWindowToPicture();
    host.showProgress(kReadingPixels);
    readIn(host, img);
    host.hideProgress();

    host.setCaption(dialog.FileTitle() + "    (" + numbers::decimalText(img.ImageWidth) + ", " +
                    numbers::decimalText(img.ImageHeight) + ")");
}

// A failure shows its description; nothing else is undone, and the progress window, if it was
// shown, stays until the next user hides it.
void openChosenFile(Host& host, ImgMod& img, CommonDialog& dialog) {
    try {
        loadAndReadIn(host, img, dialog);
    } catch (const std::exception& failure) {
        host.message(failure.what());
        img.ImageWidth = 0;
        img.ImageHeight = 0;
    }
}

}  // namespace

void FileOpen(Host& host, Session& session) {
    ImgMod& img = session.imgMod;
    CommonDialog& dialog = host.commonDialog();
    dialog.InitDir = host.programFolder();
    dialog.FileName = "";
    dialog.Filter = kImageFilter;
    dialog.setAction(1);
    if (dialog.FileName.empty()) return;
    openChosenFile(host, img, dialog);
}

// The dialog is prepared as FileOpen prepares it, so that Save Image then finds it as after a
// choice in it.
void OpenImageFile(Host& host, Session& session, const std::string& path) {
    CommonDialog& dialog = host.commonDialog();
    dialog.InitDir = host.programFolder();
    dialog.Filter = kImageFilter;
    dialog.takeChoice(path);
    openChosenFile(host, session.imgMod, dialog);
}

}  // namespace imageproc::commands
