#pragma once

#include <string>
#include <string_view>

#include "filters/RunEnvironment.h"
#include "platform/picture/PictureLoader.h"

namespace imageproc {

class CommonDialog;
class CustomFilterModel;
class PixelBuffer;
struct ImgMod;

// What the main window's commands need of it beyond a filter run: its file dialog control, its
// caption and size, its repaint, the program's folder and the custom filter dialog.
class Host : public RunEnvironment {
public:
    // CommonDialog1, shared by Open Image and Save Image.
    virtual CommonDialog& commonDialog() = 0;

    // Repaints the main window at once.
    virtual void repaintWindow() = 0;

    // Fits the window around Picture1 (the whole picture visible, no gap), keeping its place,
    // and repaints it.
    virtual void fitWindowToPicture() = 0;

    virtual void setCaption(std::string_view caption) = 0;

    virtual std::string programFolder() = 0;

    // The custom filter dialog's model, writing into filterState (in the desktop program, the
    // one Form2 shows). It is created on first use, its Load handler run, and lives until the
    // dialog is closed through its title bar, which discards it with its texts: the next use
    // creates it afresh.
    virtual CustomFilterModel& customFilterModel(ImgMod& filterState) = 0;

    // Shows Form2 modally (creating it if need be) and returns once it is hidden by Process Now
    // or Cancel, or closed through its title bar.
    virtual void showCustomFilterDialog(ImgMod& filterState) = 0;

    // How Open Image reads a picture file. As the desktop program reads it: regular files only,
    // and a picture of any size up to the memory limit, since it shows what it refuses.
    virtual LoadOptions pictureLoadOptions() { return {}; }

    // A file the picture loader does not recognise, with the loader's refusal: the desktop
    // program tries its toolkit's readers, so that formats it opened before still open. Returns
    // the refusal, or what the other reader made of the file into picture.
    virtual codecs::DecodeResult readUnrecognised(const std::string& /*path*/,
                                                  const LoadOptions& /*options*/,
                                                  PixelBuffer& /*picture*/,
                                                  codecs::DecodeResult refusal) {
        return refusal;
    }
};

}  // namespace imageproc
