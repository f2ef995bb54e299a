#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/CustomFilterModel.h"
#include "commands/Host.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"

namespace imageproc {

// A headless session's surroundings, the command line's and the library's: the picture lives in
// memory, no progress window, no event pump, and the file dialog answers with the paths given
// in advance. The commands' message boxes show nothing: the session reports each command's
// Outcome.
//
// The custom filter dialog is a model without a window, made on first use and kept for the
// session as in the desktop program. Its showing does what a user would: Load Filter of the
// file given for it (or the texts given for it typed into its boxes), then Process Now; when the
// file cannot be loaded or its numbers are refused, Cancel.
class HeadlessHost : public Host, private CustomFilterView, private FileDialogBackend {
public:
    HeadlessHost();
    ~HeadlessHost() override;

    // As at a program start again, for the next input, keeping Picture1's memory: the picture
    // box empty at its designed size, the file dialog and the custom filter dialog as never
    // used, nothing queued and no message kept.
    void restart();

    // The filter file that the next showing of the custom filter dialog loads.
    void loadFilterAtNextShowing(std::string path) { filterPath_ = std::move(path); }

    // The texts and size that the next showing of the custom filter dialog types into its boxes
    // and chooses, instead of loading a file.
    void typeAtNextShowing(filterfile::FilterTexts texts) { typed_ = std::move(texts); }

    // What the last showing of the custom filter dialog found in its filter file, naming no
    // file: a warning when the file ended early (what it had was used), a problem when it could
    // not be used or Process Now refused its numbers and the dialog was left with Cancel.
    struct FilterFileReport {
        std::string warning;
        std::string problem;
        int error = 0;         // the system's error number behind the problem, if any
        bool refused = false;  // the problem is Process Now's refusal of the numbers
    };
    const FilterFileReport& filterFileReport() const { return filterFileReport_; }

    // The path the next file dialog returns.
    void answerNextDialog(std::string path) { answers_.push_back(std::move(path)); }

    PersistentImage& picture() override { return picture_; }
    void refreshPicture() override {}
    void showProgress(std::string_view) override {}
    void setProgress(float) override {}
    void hideProgress() override {}
    void pumpEvents() override {}
    double timer() override;
    void message(std::string_view) override {}
    // Nothing runs inside the pump and nothing shows the picture: a run paints it directly.
    bool runsUnobserved() override { return true; }
    CommonDialog& commonDialog() override { return dialog_; }
    void repaintWindow() override {}
    void fitWindowToPicture() override {}
    void setCaption(std::string_view) override {}
    std::string programFolder() override;
    CustomFilterModel& customFilterModel(ImgMod& filterState) override;
    void showCustomFilterDialog(ImgMod& filterState) override;

private:
    std::string choose(const CommonDialog& dialog, Kind kind) override;

    void boxVisibilityChanged(int) override {}
    void contentsChanged() override {}
    void dialogHidden() override {}
    void dialogMessage(std::string_view) override {}

    PersistentImage picture_;
    CommonDialog dialog_;
    std::deque<std::string> answers_;
    std::unique_ptr<CustomFilterModel> customDialog_;
    std::string filterPath_;
    std::optional<filterfile::FilterTexts> typed_;
    FilterFileReport filterFileReport_;
};

}  // namespace imageproc
