#pragma once

#include <string>
#include <string_view>

#include "filters/RunEnvironment.h"

namespace imageproc {

class CommonDialog;

// What the main window's commands need of it beyond a filter run: its file dialog control, its
// caption and size, its repaint, and the program's folder.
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
};

}  // namespace imageproc
