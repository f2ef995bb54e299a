#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "filterfile/FilterFile.h"
#include "filters/Outcome.h"
#include "platform/CommonDialog.h"

namespace imageproc {

struct ImgMod;

// What the dialog's model tells the window that shows it.
class CustomFilterView {
public:
    virtual ~CustomFilterView() = default;

    // Text1(index) was made visible or invisible; boxVisible(index) says which.
    virtual void boxVisibilityChanged(int index) = 0;

    // The dialog itself changed its texts, its size choice or its caption (Load Filter, a file
    // title); the user's own edits come the other way.
    virtual void contentsChanged() = 0;

    // Process Now or Cancel hid the dialog, which ends its modal show.
    virtual void dialogHidden() = 0;

    // A message box over the dialog, with one OK button, returning once it is closed.
    virtual void dialogMessage(std::string_view text) = 0;
};

// The custom filter dialog's model: the texts of its boxes, its size choice, the visibility of
// its boxes, its caption and its handlers. Form2 is the window that shows it and hands it every
// event; the batch front end and the tests drive it directly, with no window. Numbers are made
// from the texts only at Process Now.
class CustomFilterModel {
public:
    static constexpr int kBoxCount = 25;
    static constexpr std::string_view kCaption = "Custom Filter";
    static constexpr std::string_view kFileFilter = "Custom Filters|*.FLR";

    // filterState receives Process Now and Cancel; files answers the dialog's file dialogs.
    // The creator runs Form_Load once the view is ready.
    CustomFilterModel(ImgMod& filterState, FileDialogBackend& files, CustomFilterView& view);

    // The texts as designed: "1" in the nine centre boxes, the outer ring empty, divisor "9",
    // bias "0", 3 x 3.
    static filterfile::FilterTexts initialTexts();

    // Text1(0) to Text1(24) row by row from the top left, the divisor Text2 and the bias Text3:
    // what the user typed, unchanged.
    std::array<std::string, kBoxCount> Text1;
    std::string Text2;
    std::string Text3;

    // The dialog's own file dialog control, for the filter file commands.
    CommonDialog CommonDialog1;

    // Whether Load Filter reads a FIFO or a pipe as a stream, as the batch front end does; the
    // desktop program refuses anything but a regular file rather than wait for a writer.
    bool readStreams = false;

    // Whether Option1 ("3 X 3 ") is chosen; otherwise Option2 ("5 X 5") is.
    bool Option1() const { return option1_; }
    bool boxVisible(int index) const { return visible_[index]; }
    const std::string& caption() const { return caption_; }

    // The sixteen boxes of the grid's border, in the order the option handlers visit them.
    static const std::array<int, 16>& outerRing();

    // The texts as a filter file keeps them.
    filterfile::FilterTexts texts() const;

    // Handlers, named after their control and event.
    void Form_Load();
    void Option1_Click();  // hides the outer ring
    void Option2_Click();  // shows it
    // Process Now: Done once the numbers are stored and the dialog hidden; Refused, the dialog
    // left open, with the message that refused the numbers.
    Outcome Command1_Click();
    void Command2_Click();  // Cancel
    // The filter file commands. Cancelled when the file dialog was: nothing changed, nothing
    // said. Failed when a file could not be opened, read or written, or a text cannot be
    // saved, with what the user was told; Refused when Load Filter's file is no filter file
    // (bytes no filter file holds, a first field that is no size), with what the user was told
    // and the dialog, its caption included, left as it was. Load Filter of a file that ended early
    // is Done with the message the user was given about it and, as a warning, its reason: what the
    // file had was loaded.
    Outcome FileSave_Click();
    Outcome FileLoad_Click();
    // The system's error number behind the last Load Filter that could not open or read its
    // file (ENOENT), else 0.
    int lastLoadError() const { return lastLoadError_; }

    // Choosing an option button runs its Click handler.
    void chooseOption1();
    void chooseOption2();

private:
    void setRingVisible(bool visible);
    std::string refusalOfNumbers() const;
    std::string refusalOfTexts() const;
    // Shows the filter file dialog of the given kind; false when the user cancelled it.
    bool chooseFilterFile(FileDialogBackend::Kind kind);
    // The chosen file's title becomes the caption.
    void showFileTitle();
    void apply(const std::vector<std::string>& fields);

    ImgMod& filterState_;
    CustomFilterView& view_;
    bool option1_ = true;
    std::array<bool, kBoxCount> visible_;
    std::string caption_{kCaption};
    int lastLoadError_ = 0;
};

}  // namespace imageproc
