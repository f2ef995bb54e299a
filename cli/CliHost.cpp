#include "cli/CliHost.h"

#include <ostream>

#include "commands/Layout.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "state/ImgMod.h"

namespace imageproc {

CliHost::CliHost(std::ostream& messages, std::string_view prefix)
    : messages_(&messages),
      dialogPrefix_(prefix),
      picture_(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight),
      dialog_(*this) {}

CliHost::~CliHost() = default;

void CliHost::restart(std::ostream& messages, std::string_view prefix) {
    messages_ = &messages;
    dialogPrefix_ = prefix;
    picture_.clear(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight);
    dialog_ = CommonDialog(*this);
    answers_.clear();
    customDialog_.reset();
    filterPath_.clear();
    dialogHidden_ = false;
    dialogMessages_.clear();
}

LoadOptions CliHost::pictureLoadOptions() {
    return batchLoadOptions();
}

LoadOptions CliHost::batchLoadOptions() {
    LoadOptions options;
    options.readStreams = true;
    options.limits.maxSide = kMaxImageSize;
    return options;
}

double CliHost::timer() {
    return Timer();
}

std::string CliHost::programFolder() {
    return process::programFolder();
}

CustomFilterForm& CliHost::customFilterForm(ImgMod& filterState) {
    if (!customDialog_) {
        customDialog_ =
            std::make_unique<CustomFilterForm>(filterState, static_cast<FileDialogBackend&>(*this),
                                               static_cast<CustomFilterView&>(*this));
        customDialog_->readStreams = true;
        customDialog_->Form_Load();
    }
    return *customDialog_;
}

void CliHost::showCustomFilterDialog(ImgMod& filterState) {
    CustomFilterForm& dialog = customFilterForm(filterState);
    answerNextDialog(std::move(filterPath_));
    filterPath_.clear();
    // Loaded with a message: the file ended early, and what it had was loaded.
    const Outcome loaded = dialog.FileLoad_Click();
    printDialogMessages(loaded.isDone() && !loaded.message.empty() ? "warning: " : "");
    if (loaded.isDone()) {
        dialogHidden_ = false;
        dialog.Command1_Click();
        printDialogMessages("");
        if (dialogHidden_) return;
    }
    dialog.Command2_Click();
}

void CliHost::printDialogMessages(std::string_view prefix) {
    for (const std::string& text : dialogMessages_)
        *messages_ << dialogPrefix_ << prefix << text << '\n' << std::flush;
    dialogMessages_.clear();
}

std::string CliHost::choose(const CommonDialog& /*dialog*/, Kind /*kind*/) {
    if (answers_.empty()) return {};  // nothing given: as if cancelled
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace imageproc
