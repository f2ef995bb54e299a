#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "commands/Host.h"
#include "commands/Layout.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"

namespace imageproc::testing {

// A host that keeps everything a command does to its surroundings, in order, and answers the
// file dialog from a queue. It shows nothing and never blocks.
class RecordingHost : public Host, private FileDialogBackend {
public:
    RecordingHost();

    // What happened, in order: "show:<caption>", "progress:<value>", "pump", "hide", "refresh",
    // "message:<text>", "caption:<text>", "fit", "repaint", "dialog:open", "dialog:save".
    std::vector<std::string> events;
    std::vector<float> progressValues;
    std::vector<std::string> messages;
    int pumps = 0;
    std::string caption = "Image Processing";
    bool progressShown = false;
    std::string progressCaption;

    // Answers for the next file dialogs; an empty answer, or none left, cancels.
    std::deque<std::string> dialogAnswers;

    // Readings the timer returns, in order; once they run out it repeats the last one (0 at first).
    std::deque<double> timerReadings;

    // Runs inside the pump, with the number of the pump (from 1): a command chosen meanwhile.
    std::function<void(int pump)> onPump;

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

    // The number of events of one kind ("pump", "refresh", ...).
    int count(std::string_view kind) const;

private:
    std::string choose(const CommonDialog& dialog, Kind kind) override;

    PersistentImage picture_{layout::kPicture1InnerWidth, layout::kPicture1InnerHeight};
    CommonDialog dialog_{*this};
    double lastReading_ = 0.0;
    int readings_ = 0;
};

}  // namespace imageproc::testing
