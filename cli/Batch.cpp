#include "cli/Batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/Inputs.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Processors.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/StandardInput.h"
#include "cli/TakenOutputs.h"
#include "cli/Worker.h"
#include "cli/WorkerPool.h"
#include "platform/Descriptor.h"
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
    std::optional<std::size_t> shardTotal(std::optional<std::size_t> total) const;
    std::string outputOf(const std::string& input) const;
    std::string listName() const;  // how the lines name the input list
    std::string outputFolder() const;
    int wantedJobs() const;
    static int jobCount(std::optional<std::size_t> total, int wanted);
    // Gives the jobs the next entry; false at the end of the inputs.
    bool handOut(InputList& inputs, OrderedJobs& jobs);
    JobResult process(const std::string& input, const std::string& name, const std::string& output);
    void account(const JobResult& result, ProgressDisplay& display);
    void runJobs(InputList& inputs, ProgressDisplay& display, int threads);

    const Arguments& arguments_;
    std::ostream& messages_;
    BatchSettings settings_;
    SessionOptions options_;
    std::string standardInput_;  // the path that holds the picture of a "-" input
    std::optional<TakenOutputs> taken_;
    std::optional<WorkerPool> workers_;
    std::atomic<bool> diskFull_{false};
    bool diskFullTold_ = false;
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

std::optional<std::size_t> Batch::shardTotal(std::optional<std::size_t> total) const {
    if (!total) return total;
    const auto k = static_cast<std::size_t>(arguments_.shardIndex);
    const auto n = static_cast<std::size_t>(arguments_.shardCount);
    return *total > k ? (*total - k + n - 1) / n : 0;
}

std::string Batch::outputOf(const std::string& input) const {
    if (!arguments_.output.empty()) return arguments_.output;
    return outputPathIn(arguments_.outputDir, input, arguments_.format);
}

std::string Batch::listName() const {
    return arguments_.inputsFrom == kStandardStream ? std::string(kStandardInputName)
                                                    : arguments_.inputsFrom;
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
    if (diskFull_) return {Ending::NotTriedFull, {}};
    std::ostringstream lines;
    SessionOptions options = options_;
    options.name = name;
    options.progress = [this](std::int64_t made) {
        underWay_ += made;
        if (alone_ && display_) display_->update(shown());
    };
    // A worker for each job at a time, so that its buffers are taken once for the whole batch.
    const WorkerPool::Borrowed worker = workers_->borrow();
    const Ending ending = runSession(*worker, input, output, arguments_.steps, lines, options);
    // A session that a stop cut short says nothing: the batch's status tells.
    if (ending != Ending::Saved && interrupted()) return {Ending::NotStarted, {}};
    if (ending == Ending::DiskFull) diskFull_ = true;
    // Lines that could not grow were lost with the memory: a failure is still said.
    if (!lines && ending != Ending::Saved) return {ending, {}, true};
    return {ending, lines.str()};
}

bool Batch::handOut(InputList& inputs, OrderedJobs& jobs) {
    std::optional<InputEntry> entry = inputs.next();
    if (!entry) return false;
    const bool mine = inShard(entry->position);
    if (!entry->problem.empty()) {
        if (mine) jobs.giveDone({Ending::InputRefused, problemLine(entry->path, entry->problem)});
        return true;
    }
    const std::string output = outputOf(entry->path);
    // Names from a list are only known as they come: every shard notes all of them, so that
    // the shards together write what one whole run writes.
    if (taken_ && !taken_->take(output, entry->position)) {
        if (mine)
            jobs.giveDone({Ending::OutputFailed,
                           problemLine(entry->path,
                                       "an earlier input has the same output; not written over")});
        return true;
    }
    if (!mine) return true;
    if (diskFull_) {
        jobs.giveDone({Ending::NotTriedFull, {}});
        return true;
    }
    std::error_code unseen;
    if (arguments_.skipExisting && std::filesystem::exists(output, unseen)) {
        jobs.giveDone({Ending::AlreadyThere, {}});
        return true;
    }
    const bool fromStandardInput =
        entry->path == kStandardStream && entry->position < arguments_.inputs.size();
    std::string input = fromStandardInput ? standardInput_ : entry->path;
    std::string name = fromStandardInput ? std::string(kStandardInputName) : std::move(entry->path);
    jobs.give([this, input = std::move(input), name = std::move(name), output] {
        return process(input, name, output);
    });
    return true;
}

void Batch::account(const JobResult& result, ProgressDisplay& display) {
    if (result.ending == Ending::NotStarted) return;
    tally_.count(result.ending);
    if (result.ending != Ending::Saved && result.ending != Ending::AlreadyThere) status_ = 1;
    display.print(result.memoryLost ? kNotEnoughMemoryLine : std::string_view(result.lines));
    if (result.ending == Ending::NotTriedFull && !diskFullTold_) {
        diskFullTold_ = true;
        display.print(problemLine(
            outputFolder(), "the disk is full; no further pictures are saved in this folder"));
    }
}

void Batch::runJobs(InputList& inputs, ProgressDisplay& display, int threads) {
    // Enough in hand to keep every job busy while a slow picture holds up the order.
    const std::size_t inHand = 4 * static_cast<std::size_t>(threads) + 4;
    OrderedJobs jobs(threads);
    bool more = true;
    while (!interrupted()) {
        while (more && jobs.inHand() < inHand && !interrupted())
            more = handOut(inputs, jobs);
        // Why the list's names are not read again as they should be, said once.
        for (const std::string& reason :
             {inputs.takeWarning(), taken_ ? taken_->takeWarning() : std::string()})
            if (!reason.empty() && !arguments_.quiet)
                display.print(warningLine(listName(), reason));
        if (!more && jobs.inHand() == 0) break;
        if (std::optional<JobResult> result = jobs.take(std::chrono::milliseconds(100))) {
            account(*result, display);
            while ((result = jobs.take(std::chrono::milliseconds(0))))
                account(*result, display);
        }
        display.update(shown());
    }
    if (interrupted()) {
        // What is being saved is finished whole; what has not started is dropped.
        jobs.cancelWaiting();
        while (jobs.inHand() > 0) {
            if (std::optional<JobResult> result = jobs.take(std::chrono::milliseconds(100)))
                account(*result, display);
        }
    }
}

int Batch::run() {
    // The list first: one that cannot be opened leaves nothing made. Opened without waiting: a
    // FIFO's writer is waited for in the reads, which a stop ends.
    OpenedFile list;
    int listFd = -1;
    if (arguments_.inputsFrom == kStandardStream) {
        listFd = STDIN_FILENO;
    } else if (!arguments_.inputsFrom.empty()) {
        list = openToRead(arguments_.inputsFrom, Readable::Anything);
        if (!list.fd.valid()) {
            messages_ << problemLine(listName(), std::strerror(list.error));
            return 1;
        }
        listFd = list.fd.get();
    }
    // The list's file is read to the end of the batch: no output may write over it.
    if (listFd >= 0) options_.list = FileIdentity::openOn(listFd);
    if (std::find(arguments_.inputs.begin(), arguments_.inputs.end(), kStandardStream) !=
        arguments_.inputs.end()) {
        const StandardInputPicture picture = readStandardInputPicture();
        if (interrupted()) return interruptedStatus();
        if (picture.path.empty()) {
            messages_ << problemLine(kStandardInputName, picture.error);
            return 1;
        }
        standardInput_ = picture.path;
    }
    if (!arguments_.outputDir.empty()) {
        if (const std::string why = madeFolder(arguments_.outputDir); !why.empty()) {
            messages_ << problemLine(arguments_.outputDir, why);
            return 1;
        }
    }
    const bool checkTaken = !arguments_.inputsFrom.empty() && !arguments_.outputDir.empty();
    InputList inputs(arguments_.inputs, listFd, listName(), arguments_.nullSeparated ? '\0' : '\n',
                     checkTaken);
    if (checkTaken) {
        taken_.emplace([this, &inputs](std::size_t position) -> std::optional<std::string> {
            const std::optional<std::string> name = inputs.nameAt(position);
            if (!name) return std::nullopt;
            return outputOf(*name);
        });
    }

    const std::optional<std::size_t> total = shardTotal(inputs.knownTotal());
    options_.takeFrom(arguments_);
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
