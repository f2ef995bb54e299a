#include "api/HeadlessHost.h"

#include "commands/Layout.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "state/ImgMod.h"

namespace imageproc {

namespace {

// What a user does who types the texts into the dialog's boxes: the size chosen first, which
// shows or hides the outer ring, then every box.
void type(CustomFilterModel& dialog, const filterfile::FilterTexts& texts) {
    if (texts.size == "5") {
        dialog.chooseOption2();
    } else {
        dialog.chooseOption1();
    }
    dialog.Text1 = texts.weights;
    dialog.Text2 = texts.divisor;
    dialog.Text3 = texts.bias;
}

}  // namespace

HeadlessHost::HeadlessHost()
    : picture_(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight), dialog_(*this) {}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::restart() {
    picture_.clear(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight);
    dialog_ = CommonDialog(*this);
    answers_.clear();
    customDialog_.reset();
    filterPath_.clear();
    typed_.reset();
    filterFileReport_ = {};
}

double HeadlessHost::timer() {
    return Timer();
}

std::string HeadlessHost::programFolder() {
    return process::programFolder();
}

CustomFilterModel& HeadlessHost::customFilterModel(ImgMod& filterState) {
    if (!customDialog_) {
        customDialog_ =
            std::make_unique<CustomFilterModel>(filterState, static_cast<FileDialogBackend&>(*this),
                                                static_cast<CustomFilterView&>(*this));
        customDialog_->readStreams = true;
        customDialog_->Form_Load();
    }
    return *customDialog_;
}

void HeadlessHost::showCustomFilterDialog(ImgMod& filterState) {
    CustomFilterModel& dialog = customFilterModel(filterState);
    filterFileReport_ = {};
    // Done with a reason: the file ended early, and what it had was loaded.
    Outcome loaded = Outcome::done();
    if (typed_) {
        type(dialog, *typed_);
        typed_.reset();
    } else {
        answerNextDialog(std::move(filterPath_));
        filterPath_.clear();
        loaded = dialog.FileLoad_Click();
        filterFileReport_.error = dialog.lastLoadError();
    }
    if (loaded.isDone()) {
        filterFileReport_.warning = loaded.reason;
        const Outcome processed = dialog.Command1_Click();
        if (processed.isDone()) return;
        // Process Now refused the numbers: its message is the reason, and names no file.
        filterFileReport_.problem = processed.reason;
        filterFileReport_.refused = true;
    } else {
        filterFileReport_.problem = loaded.reason.empty() ? "no filter file given" : loaded.reason;
    }
    dialog.Command2_Click();
}

std::string HeadlessHost::choose(const CommonDialog& /*dialog*/, Kind /*kind*/) {
    if (answers_.empty()) return {};  // nothing given: as if cancelled
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace imageproc
