#include "cli/FullDisk.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace imageproc::cli {

FullDisk::FullDisk(bool oneAtATime) : oneAtATime_(oneAtATime) {}

bool FullDisk::mayGive(std::size_t inHand, std::size_t usual) const {
    if (found_ && !oneAtATime_) return false;
    return inHand < (madeAgain_ ? 1 : usual);
}

void FullDisk::given(Work work, std::string output) {
    if (!oneAtATime_) given_.push_back({std::move(work), std::move(output)});
}

std::optional<JobResult> FullDisk::taken(JobResult result) {
    if (oneAtATime_) return result;
    Given given = std::move(given_.front());
    given_.pop_front();
    if (result.ending == Ending::DiskFull || result.ending == Ending::NotTriedFull) holding_ = true;
    if (!holding_) return result;
    if (!given.work) {
        held_.push_back({nullptr, std::move(result)});
        return std::nullopt;
    }
    noteMade(result, given.output);
    held_.push_back({std::move(given.work), {}});
    return std::nullopt;
}

void FullDisk::makeAgain(const std::function<void(JobResult)>& account) {
    removeNoted();
    oneAtATime_ = madeAgain_ = true;
    holding_ = false;
    found_ = false;
    while (!held_.empty()) {
        Held held = std::move(held_.front());
        held_.pop_front();
        account(held.work ? held.work() : std::move(held.result));
    }
}

// The output when it was made new, and the folders it made: removed when the held ones are made
// again, so that a batch stopped before then keeps what it saved.
void FullDisk::noteMade(const JobResult& result, const std::string& output) {
    if (result.ending == Ending::Saved && result.madeNew) madeOutputs_.push_back(output);
    if (result.madeFolders.empty()) return;
    for (std::filesystem::path folder = std::filesystem::path(output).parent_path();
         !folder.empty(); folder = folder.parent_path()) {
        madeFolders_.push_back(folder.string());
        if (folder == result.madeFolders) break;
    }
}

void FullDisk::removeNoted() {
    for (const std::string& output : madeOutputs_)
        ::unlink(output.c_str());
    madeOutputs_.clear();
    // The folders left empty, each before the one above it: a folder's name is longer than its
    // parent's.
    std::sort(madeFolders_.begin(), madeFolders_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : madeFolders_)
        ::rmdir(folder.c_str());
    madeFolders_.clear();
}

}  // namespace imageproc::cli
