#include "cli/CliHost.h"

#include "commands/Layout.h"
#include "platform/Runtime.h"
#include "state/ImgMod.h"

namespace imageproc {

CliHost::CliHost()
    : picture_(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight), dialog_(*this) {}

CliHost::~CliHost() = default;

void CliHost::restart() {
    picture_.clear(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight);
    dialog_ = CommonDialog(*this);
    answers_.clear();
    messages_.clear();
    customDialog_.reset();
    filterPath_.clear();
    filterFileReport_ = {};
    dialogHidden_ = false;
    dialogMessage_.clear();
}

std::vector<std::string> CliHost::takeMessages() {
    std::vector<std::string> taken;
    taken.swap(messages_);
    return taken;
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
    return runtime::Timer();
}

std::string CliHost::programFolder() {
    return runtime::programFolder();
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
    filterFileReport_ = {};
    answerNextDialog(std::move(filterPath_));
    filterPath_.clear();
    const FileOutcome loaded = dialog.FileLoad_Click();
    if (loaded == FileOutcome::Short) filterFileReport_.warning = dialog.fileReason();
    if (loaded == FileOutcome::Done || loaded == FileOutcome::Short) {
        dialogHidden_ = false;
        dialogMessage_.clear();
        dialog.Command1_Click();
        if (dialogHidden_) return;
        // Process Now refused the numbers: its message is the reason, and names no file.
        filterFileReport_.problem = dialogMessage_;
    } else {
        filterFileReport_.problem =
            dialog.fileReason().empty() ? "no filter file given" : dialog.fileReason();
    }
    dialog.Command2_Click();
}

std::string CliHost::choose(const CommonDialog& /*dialog*/, Kind /*kind*/) {
    if (answers_.empty()) return {};  // nothing given: as if cancelled
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace imageproc
