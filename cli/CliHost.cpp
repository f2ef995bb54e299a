#include "cli/CliHost.h"

#include "commands/Layout.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "state/ImgMod.h"

namespace imageproc {

CliHost::CliHost()
    : picture_(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight), dialog_(*this) {}

CliHost::~CliHost() = default;

void CliHost::restart() {
    picture_.clear(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight);
    dialog_ = CommonDialog(*this);
    answers_.clear();
    customDialog_.reset();
    filterPath_.clear();
    filterFileReport_ = {};
}

double CliHost::timer() {
    return Timer();
}

std::string CliHost::programFolder() {
    return process::programFolder();
}

CustomFilterModel& CliHost::customFilterModel(ImgMod& filterState) {
    if (!customDialog_) {
        customDialog_ =
            std::make_unique<CustomFilterModel>(filterState, static_cast<FileDialogBackend&>(*this),
                                                static_cast<CustomFilterView&>(*this));
        customDialog_->readStreams = true;
        customDialog_->Form_Load();
    }
    return *customDialog_;
}

void CliHost::showCustomFilterDialog(ImgMod& filterState) {
    CustomFilterModel& dialog = customFilterModel(filterState);
    filterFileReport_ = {};
    answerNextDialog(std::move(filterPath_));
    filterPath_.clear();
    // Done with a reason: the file ended early, and what it had was loaded.
    const Outcome loaded = dialog.FileLoad_Click();
    if (loaded.isDone()) {
        filterFileReport_.warning = loaded.reason;
        const Outcome processed = dialog.Command1_Click();
        if (processed.isDone()) return;
        // Process Now refused the numbers: its message is the reason, and names no file.
        filterFileReport_.problem = processed.reason;
    } else {
        filterFileReport_.problem = loaded.reason.empty() ? "no filter file given" : loaded.reason;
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
