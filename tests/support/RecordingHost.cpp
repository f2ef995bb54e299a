#include "support/RecordingHost.h"

#include <algorithm>

namespace imageproc::testing {

RecordingHost::RecordingHost() = default;
RecordingHost::~RecordingHost() = default;

void RecordingHost::refreshPicture() {
    events.emplace_back("refresh");
}

void RecordingHost::showProgress(std::string_view text) {
    progressShown = true;
    progressCaption = text;
    events.push_back("show:" + std::string(text));
}

void RecordingHost::setProgress(float value) {
    progressValues.push_back(value);
    events.push_back("progress:" + std::to_string(value));
}

void RecordingHost::hideProgress() {
    progressShown = false;
    events.emplace_back("hide");
}

void RecordingHost::pumpEvents() {
    ++pumps;
    events.emplace_back("pump");
    if (onPump) onPump(pumps);
}

double RecordingHost::timer() {
    if (onTimer) onTimer(++readings_);
    if (!timerReadings.empty()) {
        lastReading_ = timerReadings.front();
        timerReadings.pop_front();
    }
    events.emplace_back("timer");
    return lastReading_;
}

void RecordingHost::message(std::string_view text) {
    messages.emplace_back(text);
    events.push_back("message:" + std::string(text));
}

void RecordingHost::repaintWindow() {
    events.emplace_back("repaint");
}

void RecordingHost::fitWindowToPicture() {
    events.emplace_back("fit");
}

void RecordingHost::setCaption(std::string_view text) {
    caption = text;
    events.push_back("caption:" + std::string(text));
}

int RecordingHost::count(std::string_view kind) const {
    return static_cast<int>(std::count(events.begin(), events.end(), kind));
}

CustomFilterModel& RecordingHost::customFilterModel(ImgMod& filterState) {
    if (!customDialog_) {
        customDialog_ =
            std::make_unique<CustomFilterModel>(filterState, static_cast<FileDialogBackend&>(*this),
                                                static_cast<CustomFilterView&>(*this));
        events.emplace_back("custom:created");
        customDialog_->Form_Load();
    }
    return *customDialog_;
}

void RecordingHost::showCustomFilterDialog(ImgMod& filterState) {
    CustomFilterModel& dialog = customFilterModel(filterState);
    events.emplace_back("custom:shown");
    if (onCustomFilterDialog) onCustomFilterDialog(dialog);
}

void RecordingHost::closeCustomFilterDialog() {
    events.emplace_back("custom:closed");
    customDialog_.reset();
}

void RecordingHost::boxVisibilityChanged(int index) {
    const bool visible = customDialog_ && customDialog_->boxVisible(index);
    events.push_back("custom:box:" + std::to_string(index) + (visible ? ":1" : ":0"));
}

void RecordingHost::contentsChanged() {
    events.emplace_back("custom:contents");
}

void RecordingHost::dialogHidden() {
    events.emplace_back("custom:hidden");
}

void RecordingHost::dialogMessage(std::string_view text) {
    message(text);
}

std::string RecordingHost::choose(const CommonDialog& dialog, Kind kind) {
    events.emplace_back(kind == Kind::Open ? "dialog:open" : "dialog:save");
    dialogsShown.push_back(
        {kind, dialog.InitDir, dialog.FileName, dialog.Filter, dialog.DefaultExt});
    if (dialogAnswers.empty()) return {};
    std::string answer = std::move(dialogAnswers.front());
    dialogAnswers.pop_front();
    return answer;
}

}  // namespace imageproc::testing
