#include "cli/CliHost.h"

#include <ostream>

#include "commands/Layout.h"
#include "platform/Runtime.h"

namespace imageproc {

CliHost::CliHost(std::ostream& messages, std::string_view prefix)
    : messages_(messages),
      prefix_(prefix),
      picture_(layout::kPicture1InnerWidth, layout::kPicture1InnerHeight),
      dialog_(*this) {}

double CliHost::timer() {
    return runtime::Timer();
}

void CliHost::message(std::string_view text) {
    lastMessage_ = text;
    messages_ << prefix_ << text << '\n' << std::flush;
}

std::string CliHost::programFolder() {
    return runtime::programFolder();
}

std::string CliHost::choose(const CommonDialog& /*dialog*/, Kind /*kind*/) {
    if (answers_.empty()) return {};  // nothing given: as if cancelled
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace imageproc
