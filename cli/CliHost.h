#pragma once

#include <deque>
#include <iosfwd>
#include <string>

#include "commands/Host.h"
#include "platform/CommonDialog.h"
#include "platform/PersistentImage.h"

namespace imageproc {

// A headless session's surroundings: the picture lives in memory, no progress window, no event
// pump, and the file dialog answers with the paths given in advance. Messages go to a stream,
// one line each, after a prefix.
class CliHost : public Host, private FileDialogBackend {
public:
    explicit CliHost(std::ostream& messages, std::string_view prefix = {});

    // The path the next file dialog returns.
    void answerNextDialog(std::string path) { answers_.push_back(std::move(path)); }

    const std::string& lastMessage() const { return lastMessage_; }

    PersistentImage& picture() override { return picture_; }
    void refreshPicture() override {}
    void showProgress(std::string_view) override {}
    void setProgress(float) override {}
    void hideProgress() override {}
    void pumpEvents() override {}
    double timer() override;
    void message(std::string_view text) override;
    CommonDialog& commonDialog() override { return dialog_; }
    void repaintWindow() override {}
    void fitWindowToPicture() override {}
    void setCaption(std::string_view) override {}
    std::string programFolder() override;

private:
    std::string choose(const CommonDialog& dialog, Kind kind) override;

    std::ostream& messages_;
    std::string prefix_;
    PersistentImage picture_;
    CommonDialog dialog_;
    std::deque<std::string> answers_;
    std::string lastMessage_;
};

}  // namespace imageproc
