#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/BatchStart.h"
#include "cli/FullDisk.h"
#include "cli/Inputs.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Processors.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/TakenOutputs.h"
#include "cli/Worker.h"
#include "cli/WorkerPool.h"
#include "platform/picture/LargeMemory.h"

namespace imageproc::cli {

namespace {

// The running batch: hands the inputs to the jobs a few at a time and prints what comes back
// in order.
class Batch {
public:
    Batch(const Arguments& arguments, std::ostream& messages, const BatchSettings& settings)
        : arguments_(arguments), messages_(messages), settings_(settings) {}

    int run();

private:
    bool inShard(std::size_t position) const {
        return position % static_cast<std::size_t>(arguments_.shardCount) ==
               static_cast<std::size_t>(arguments_.shardIndex);
    }
    PlaceBelow outputOf(const std::string& input) const;
    std::string listName() const { return listNameOf(arguments_); }
    std::string outputFolder() const;
    int wantedJobs() const;
    static int jobCount(std::optional<std::size_t> total, int wanted);
    // Gives the jobs the next entry; false at the end of the inputs.
    bool handOut(InputList& inputs, OrderedJobs& jobs);
    JobResult process(const std::string& input, const std::string& name, const std::string& output);
    void give(OrderedJobs& jobs, OrderedJobs::Work work, std::string output);
    void giveDone(OrderedJobs& jobs, JobResult result);
    void account(const JobResult& result, ProgressDisplay& display);
    void receive(JobResult result, ProgressDisplay& display);
    void runJobs(InputList& inputs, ProgressDisplay& display, int threads);

    const Arguments& arguments_;
    std::ostream& messages_;
    BatchSettings settings_;
    SessionOptions options_;
    std::string standardInput_;  // the path that holds the picture of a "-" input
    std::optional<TakenOutputs> taken_;
    std::optional<WorkerPool> workers_;
    std::optional<FullDisk> fullDisk_;
    Tally tally_;
    // Thousandths of pictures made of those under way; and the display, which a lone picture,
    // made on the main thread, redraws itself as its bands are written.
    std::atomic<std::int64_t> underWay_{0};
    ProgressDisplay* display_ = nullptr;
    bool alone_ = false;
    Tally shown() const {
        Tally tally = tally_;
        tally.underWay = static_cast<double>(underWay_.load()) / 1000.0;
        return tally;
    }
    int status_ = 0;
};

PlaceBelow Batch::outputOf(const std::string& input) const {
    if (!arguments_.output.empty()) return {arguments_.output, {}};
    return outputPlace(arguments_, input);
}

std::string Batch::outputFolder() const {
    if (!arguments_.outputDir.empty()) return arguments_.outputDir;
    const std::string folder = std::filesystem::path(arguments_.output).parent_path().string();
    return folder.empty() ? "." : folder;
}

// As many as asked for (one a usable processor by default), no more than the bound, and no more
// than there are pictures when that is known. A single picture is run on this thread (0): a job
// thread would only add its start and two hand-overs to the process.
int Batch::jobCount(std::optional<std::size_t> total, int wanted) {
    if (total && *total == 1) return 0;
    return total ? static_cast<int>(std::clamp<std::size_t>(*total, 1, wanted)) : wanted;
}

int Batch::wantedJobs() const {
    const JobsAllowed allowed = jobsAllowed(arguments_.jobs);
    if (allowed.bounded && !arguments_.quiet)
        messages_ << programLine("warning: --jobs " + std::to_string(arguments_.jobs) +
                                 " is more than this machine runs at once; " +
                                 runningWithin(allowed));
    return allowed.jobs;
}

JobResult Batch::process(const std::string& input, const std::string& name,
                         const std::string& output) {
    // No picture starts once the batch is stopped, even before the waiting ones are dropped.
    if (interrupted()) return {Ending::NotStarted, {}};
    if (fullDisk_->foundFull()) return {Ending::NotTriedFull, {}};
    std::ostringstream lines;
    SessionOptions options = options_;
    options.name = name;
    options.progress = [this](std::int64_t made) {
        underWay_ += made;
        if (alone_ && display_) display_->update(shown());
    };
    // A worker for each job at a time, so that its buffers are taken once for the whole batch.
    const WorkerPool::Borrowed worker = workers_->borrow();
    std::error_code unseen;
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(output, unseen));
    std::string missing = options_.makeFolders ? highestMissingFolder(output) : std::string();
    const Ending ending = runSession(*worker, input, output, arguments_.steps, lines, options);
    // A session that a stop cut short says nothing: the batch's status tells.
    if (ending != Ending::Saved && interrupted()) return {Ending::NotStarted, {}};
    if (ending == Ending::DiskFull) fullDisk_->found();
    // Lines that could not grow were lost with the memory: a failure is still said.
    if (!lines && ending != Ending::Saved) return {ending, {}, true, false, std::move(missing)};
    return {ending, lines.str(), false, ending == Ending::Saved && !existed, std::move(missing)};
}

bool Batch::handOut(InputList& inputs, OrderedJobs& jobs) {
    std::optional<InputEntry> entry = inputs.next();
    if (!entry) return false;
    const bool mine = inShard(entry->position);
    if (!entry->problem.empty()) {
        if (mine) giveDone(jobs, {Ending::InputRefused, problemLine(entry->path, entry->problem)});
        return true;
    }
    const PlaceBelow place = outputOf(entry->path);
    if (!place.refusal.empty()) {
        if (mine) giveDone(jobs, {Ending::InputRefused, problemLine(entry->path, place.refusal)});
        return true;
    }
    const std::string& output = place.path;
    // Names from a list are only known as they come: every shard notes all of them, so that
    // the shards together write what one whole run writes.
    if (taken_ && !taken_->take(output, entry->position)) {
        if (mine)
            giveDone(jobs, {Ending::OutputFailed,
                            problemLine(entry->path,
                                        "an earlier input has the same output; not written over")});
        return true;
    }
    if (!mine) return true;
    if (fullDisk_->foundFull()) {
        giveDone(jobs, {Ending::NotTriedFull, {}});
        return true;
    }
    std::error_code unseen;
    if (arguments_.skipExisting && std::filesystem::exists(output, unseen)) {
        giveDone(jobs, {Ending::AlreadyThere, {}});
        return true;
    }
    const bool fromStandardInput =
        entry->path == kStandardStream && entry->position < arguments_.inputs.size();
    std::string input = fromStandardInput ? standardInput_ : entry->path;
    std::string name = fromStandardInput ? std::string(kStandardInputName) : std::move(entry->path);
    give(
        jobs,
        [this, input = std::move(input), name = std::move(name), output] {
            return process(input, name, output);
        },
        output);
    return true;
}

void Batch::give(OrderedJobs& jobs, OrderedJobs::Work work, std::string output) {
    fullDisk_->given(work, std::move(output));
    jobs.give(std::move(work));
}

void Batch::giveDone(OrderedJobs& jobs, JobResult result) {
    fullDisk_->given(nullptr, {});
    jobs.giveDone(std::move(result));
}

void Batch::receive(JobResult result, ProgressDisplay& display) {
    if (std::optional<JobResult> kept = fullDisk_->taken(std::move(result)))
        account(*kept, display);
}

void Batch::account(const JobResult& result, ProgressDisplay& display) {
    if (result.ending == Ending::NotStarted) return;
    tally_.count(result.ending);
    if (result.ending != Ending::Saved && result.ending != Ending::AlreadyThere) status_ = 1;
    // A folder's full disk is said once, in the place of the first picture it left unsaved.
    const bool full = result.ending == Ending::DiskFull || result.ending == Ending::NotTriedFull;
    if (full && !arguments_.outputDir.empty()) {
        if (fullDisk_->tellOnce())
            display.print(problemLine(
                outputFolder(), "the disk is full; no further pictures are saved in this folder"));
        return;
    }
    display.print(result.memoryLost ? kNotEnoughMemoryLine : std::string_view(result.lines));
}

void Batch::runJobs(InputList& inputs, ProgressDisplay& display, int threads) {
    // Enough in hand to keep every job busy while a slow picture holds up the order.
    const std::size_t inHand = 4 * static_cast<std::size_t>(threads) + 4;
    OrderedJobs jobs(threads);
    bool more = true;
    while (!interrupted()) {
        // Past a full disk, what runs is waited for and then the rest is made one at a time.
        while (more && fullDisk_->mayGive(jobs.inHand(), inHand) && !interrupted())
            more = handOut(inputs, jobs);
        // Why the list's names are not read again as they should be, said once.
        for (const std::string& reason :
             {inputs.takeWarning(), taken_ ? taken_->takeWarning() : std::string()})
            if (!reason.empty() && !arguments_.quiet)
                display.print(warningLine(listName(), reason));
        if (fullDisk_->holding() && jobs.inHand() == 0) {
            fullDisk_->makeAgain([&](const JobResult& result) {
                account(result, display);
                display.update(shown());
            });
            continue;
        }
        if (!more && jobs.inHand() == 0) break;
        if (std::optional<JobResult> result = jobs.take(std::chrono::milliseconds(100))) {
            receive(std::move(*result), display);
            while ((result = jobs.take(std::chrono::milliseconds(0))))
                receive(std::move(*result), display);
        }
        display.update(shown());
    }
    if (interrupted()) {
        // What is being saved is finished whole; what has not started is dropped.
        jobs.cancelWaiting();
        while (jobs.inHand() > 0) {
            if (std::optional<JobResult> result = jobs.take(std::chrono::milliseconds(100)))
                receive(std::move(*result), display);
        }
    }
}

int Batch::run() {
    const BatchStart start = startBatch(arguments_, messages_);
    if (start.status != 0) return start.status;
    options_.list = start.listIdentity;
    standardInput_ = start.standardInput;
    const bool checkTaken = !arguments_.inputsFrom.empty() && !arguments_.outputDir.empty();
    InputList inputs(arguments_.inputs, start.listFd, listName(),
                     arguments_.nullSeparated ? '\0' : '\n', checkTaken);
    if (checkTaken) {
        taken_.emplace([this, &inputs](std::size_t position) -> std::optional<std::string> {
            const std::optional<std::string> name = inputs.nameAt(position);
            if (!name) return std::nullopt;
            return outputOf(*name).path;
        });
    }

    const std::optional<std::size_t> total = shardTotal(arguments_, inputs.knownTotal());
    options_.takeFrom(arguments_);
    options_.makeFolders = arguments_.parents || !arguments_.base.empty();
    options_.nameEveryLine = !total || *total > 1 || arguments_.inputs.size() > 1;

    ProgressDisplay display(messages_, {settings_.terminal, arguments_.quiet, arguments_.verbose},
                            total);
    const int wanted = wantedJobs();
    const int threads = jobCount(total, wanted);
    // Fewer pictures than jobs (one large scan): the jobs left over paint a picture's bands.
    if (total && *total < static_cast<std::size_t>(wanted))
        options_.threads = wanted / static_cast<int>(*total);
    // A lone worker is spared most of its page faults by huge pages; several that start at once
    // were slowed by taking theirs together (large_memory::askForHugePages).
    large_memory::askForHugePages(threads <= 1);
    display_ = &display;
    alone_ = threads == 0;
    workers_.emplace(static_cast<std::size_t>(std::max(threads, 1)));
    fullDisk_.emplace(threads <= 1);
    runJobs(inputs, display, threads);
    display.finish(tally_);
    if (!inputs.readError().empty()) {
        messages_ << problemLine(listName(), inputs.readError());
        status_ = 1;
    }
    return interrupted() ? interruptedStatus() : status_;
}

}  // namespace

int runBatch(const Arguments& arguments, std::ostream& messages, const BatchSettings& settings) {
    return Batch(arguments, messages, settings).run();
}

}  // namespace imageproc::cli
