#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Jobs.h"

namespace imageproc::cli {

// How a batch that runs several jobs saves the same pictures as one job would once its output
// folder's disk fills. One job at a time saves the inputs in order up to the first that finds no
// room. Several at once share the room: a later picture's bytes may take what an earlier one
// needed, and which of them fit would follow the timing. So once a job finds the disk full, the
// batch gives no more work; the results still coming are held back from the first in order that
// found the disk full (or was not tried for it) on; once every job is done, the outputs among
// them that were made new are removed again, with the folders made for them that are left
// empty, and the held inputs are made again one at a time, on a disk as one job would have left it,
// and the rest of the batch goes on one at a time. The next picture that finds no room is the last
// one tried.
class FullDisk {
public:
    using Work = OrderedJobs::Work;

    // A batch of one job at a time saves in order already: nothing is held.
    explicit FullDisk(bool oneAtATime);

    // What the batch gives the jobs, in the order given: work with its output, or nothing for a
    // result known without work.
    void given(Work work, std::string output);

    // The next result in order: back to be accounted, or nothing when it is held.
    std::optional<JobResult> taken(JobResult result);

    // A job found the disk full, on its thread; until the held ones are made again, no picture
    // starts.
    void found() { found_ = true; }
    bool foundFull() const { return found_; }

    // Whether the batch may give the jobs one more, with inHand given and not taken back and
    // usual the most it keeps in hand: not while the results are held, one at a time after.
    bool mayGive(std::size_t inHand, std::size_t usual) const;

    // The disk was found full while several jobs ran: the results are being held.
    bool holding() const { return holding_; }

    // True the first time only: the batch says the full disk once.
    bool tellOnce() { return !std::exchange(told_, true); }

    // Once every job's result is in: the held inputs made again in order, on this thread, and
    // accounted; the batch goes on one at a time.
    void makeAgain(const std::function<void(JobResult)>& account);

private:
    struct Given {
        Work work;  // empty: a result known without work
        std::string output;
    };
    struct Held {
        Work work;
        JobResult result;  // for one known without work
    };

    void noteMade(const JobResult& result, const std::string& output);
    void removeNoted();

    bool oneAtATime_;
    bool madeAgain_ = false;
    std::atomic<bool> found_{false};
    bool holding_ = false;
    bool told_ = false;
    std::deque<Given> given_;
    std::deque<Held> held_;
    std::vector<std::string> madeOutputs_;
    std::vector<std::string> madeFolders_;
};

}  // namespace imageproc::cli
