#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/CustomFilterModel.h"
#include "commands/Host.h"
#include "commands/Layout.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"

namespace imageproc::testing {

// A host that keeps everything a command does to its surroundings, in order, and answers the
// file dialogs from a queue. It shows nothing and never blocks. It is also the custom filter
// dialog's view, so that the dialog's doings land in the same record.
class RecordingHost : public Host, public CustomFilterView, private FileDialogBackend {
public:
    RecordingHost();
    ~RecordingHost() override;

    // What happened, in order: "show:<caption>", "progress:<value>", "pump", "hide", "refresh",
    // "message:<text>", "caption:<text>", "fit", "repaint", "dialog:open", "dialog:save"; for the
    // custom filter dialog "custom:created", "custom:shown", "custom:box:<index>:<0|1>",
    // "custom:contents", "custom:hidden", "custom:closed". Its messages are "message:<text>" too.
    std::vector<std::string> events;
    std::vector<float> progressValues;
    std::vector<std::string> messages;
    int pumps = 0;
    std::string caption = "Image Processing";
    bool progressShown = false;
    std::string progressCaption;

    // Answers for the next file dialogs; an empty answer, or none left, cancels.
    std::deque<std::string> dialogAnswers;

    // The file dialog's properties as each dialog found them when it was shown.
    struct DialogShown {
        FileDialogBackend::Kind kind;
        std::string initDir, fileName, filter, defaultExt;
    };
    std::vector<DialogShown> dialogsShown;

    // Readings the timer returns, in order; once they run out it repeats the last one (0 at first).
    std::deque<double> timerReadings;

    // Runs inside the pump, with the number of the pump (from 1): a command chosen meanwhile.
    std::function<void(int pump)> onPump;

    // The user while the custom filter dialog is shown modally: it edits the dialog and presses
    // its buttons, or calls closeCustomFilterDialog (after which the dialog it was given is gone).
    // Unset, the modal show returns at once.
    std::function<void(CustomFilterModel& dialog)> onCustomFilterDialog;

    // Closes the custom filter dialog through its title bar: it is discarded.
    void closeCustomFilterDialog();

    // The custom filter dialog if it exists now, without creating it.
    CustomFilterModel* existingCustomFilterDialog() { return customDialog_.get(); }

    // Runs as the timer is read, with the number of the reading (from 1), before it answers.
    std::function<void(int reading)> onTimer;

    PersistentImage& picture() override { return picture_; }
    void refreshPicture() override;
    void showProgress(std::string_view caption) override;
    void setProgress(float value) override;
    void hideProgress() override;
    void pumpEvents() override;
    double timer() override;
    void message(std::string_view text) override;
    CommonDialog& commonDialog() override { return dialog_; }
    void repaintWindow() override;
    void fitWindowToPicture() override;
    void setCaption(std::string_view text) override;
    std::string programFolder() override { return "/program/folder"; }
    LoadOptions pictureLoadOptions() override { return loadOptions; }
    bool runsUnobserved() override { return unobservedRuns; }

    // Whether the host promises that nothing looks at the picture during a run, as the batch
    // front end does; the desktop program's no unless a test sets it.
    bool unobservedRuns = false;

    // What Open Image reads pictures with: the desktop program's options unless a test sets
    // others.
    LoadOptions loadOptions;
    CustomFilterModel& customFilterModel(ImgMod& filterState) override;
    void showCustomFilterDialog(ImgMod& filterState) override;

    // CustomFilterView
    void boxVisibilityChanged(int index) override;
    void contentsChanged() override;
    void dialogHidden() override;
    void dialogMessage(std::string_view text) override;

    // The number of events of one kind ("pump", "refresh", ...).
    int count(std::string_view kind) const;

private:
    std::string choose(const CommonDialog& dialog, Kind kind) override;

    PersistentImage picture_{layout::kPicture1InnerWidth, layout::kPicture1InnerHeight};
    CommonDialog dialog_{*this};
    double lastReading_ = 0.0;
    std::unique_ptr<CustomFilterModel> customDialog_;

    int readings_ = 0;
};

}  // namespace imageproc::testing
