#include "cli/Batch.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>
#include <unordered_set>

#include "cli/CliHost.h"
#include "cli/Inputs.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Progress.h"
#include "cli/StandardInput.h"
#include "commands/Commands.h"
#include "commands/CustomFilter.h"
#include "commands/CustomFilterForm.h"
#include "commands/Session.h"
#include "filterfile/FilterFile.h"
#include "platform/AtomicFile.h"
#include "platform/CommonDialog.h"
#include "platform/Descriptor.h"
#include "platform/picture/BmpEncoder.h"
#include "platform/picture/Encoders.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelBuffer.h"

namespace imageproc::cli {

namespace {

std::string errorPrefix(std::string_view name) {
    return "imageproc-cli: " + std::string(name) + ": ";
}

// A custom step whose filter file could not be used is Cancelled: the dialog was left with
// Cancel, after its messages were printed, and the filter did not run.
Outcome runStep(const Step& step, CliHost& host, Session& session) {
    if (step.name == kCustomStep) {
        host.loadFilterAtNextShowing(step.argument);
        return commands::ProcessCustom(host, session);
    }
    for (const auto& command : commands::filterCommands()) {
        if (command.name == step.name) return command.run(host, session);
    }
    return Outcome::done();
}

// The line of a command that did not do its work; a cancelled one has said why already.
int reportFailure(std::ostream& messages, const std::string& errors, const Outcome& outcome) {
    if (!outcome.reason.empty()) messages << errors << outcome.reason << '\n' << std::flush;
    return 1;
}

// The picture as the window shows it, in the format asked for, to a file or standard output.
// Returns the reason on failure, empty on success.
std::string savePicture(const PixelBuffer& shown, const std::string& output,
                        const SessionOptions& options) {
    std::string bytes;
    if (options.format == OutputFormat::Bmp) {
        bytes = bitmapFileBytes(shown);
    } else {
        const codecs::PixelView view{shown.bits(), shown.width(), shown.height(),
                                     shown.strideBytes()};
        codecs::Encoded encoded = encodeAs(options.format, view, options.quality);
        if (!encoded.ok()) return encoded.reason;
        bytes = std::move(encoded.bytes);
    }
    if (output == kStandardStream) return writeAllTo(STDOUT_FILENO, bytes);
    return writeFileAtomically(output, bytes).messageFor(output);
}

int runSteps(Worker& worker, const std::string& input, const std::string& output,
             const std::vector<Step>& steps, std::ostream& messages, const SessionOptions& options,
             const std::string& errors, const std::string& notes) {
    CliHost& host = worker.host();
    Session& session = worker.session();
    host.answerNextDialog(input);
    const Outcome opened = commands::FileOpen(host, session);
    if (!opened.isDone()) return reportFailure(messages, errors, opened);

    for (const Step& step : steps) {
        const Outcome ran = runStep(step, host, session);
        if (!ran.isDone()) return reportFailure(messages, errors, ran);
        if (!options.quiet && !ran.message.empty()) {
            messages << notes << ran.message << '\n' << std::flush;
        }
    }

    // BMP files go through Save Image, so that their bytes are what the desktop program writes.
    if (options.format == OutputFormat::Bmp && output != kStandardStream) {
        host.answerNextDialog(output);
        const Outcome saved = commands::FileSave(host, session);
        if (saved.isDone()) return 0;
        // In the desktop program's words, which name the output beside the input's prefix.
        messages << errors << saved.message << '\n' << std::flush;
        return 1;
    }
    const std::string error = savePicture(host.picture().pixels(), output, options);
    if (error.empty()) return 0;
    messages << errors << error << '\n';
    return 1;
}

}  // namespace

Worker::Worker() = default;
Worker::~Worker() = default;

void Worker::startAfresh(std::ostream& messages, std::string_view prefix) {
    // A new session is as at a program start already; zeroing its store again would touch
    // 3.8 MB for nothing.
    if (session_) {
        session_->restart();
    } else {
        session_ = std::make_unique<Session>();
    }
    if (!host_) host_ = std::make_unique<CliHost>(messages, prefix);
    host_->restart(messages, prefix);
}

int runSession(Worker& worker, const std::string& input, const std::string& output,
               const std::vector<Step>& steps, std::ostream& messages,
               const SessionOptions& options) {
    const std::string& name = options.name.empty() ? input : options.name;
    const std::string errors = errorPrefix(name);
    const std::string notes = options.nameEveryLine ? name + ": " : std::string();
    // Whatever cannot get its memory ends this input only; the worker's memory stays as it was,
    // and the next input starts it afresh.
    try {
        worker.startAfresh(messages, errors);
        return runSteps(worker, input, output, steps, messages, options, errors, notes);
    } catch (const std::bad_alloc&) {
        messages << errors << kNotEnoughMemory << '\n' << std::flush;
        return 1;
    }
}

int runSession(const std::string& input, const std::string& output, const std::vector<Step>& steps,
               std::ostream& messages, const SessionOptions& options) {
    Worker worker;
    return runSession(worker, input, output, steps, messages, options);
}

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
    // Gives the jobs the next entry; false at the end of the inputs.
    bool handOut(InputList& inputs, OrderedJobs& jobs);
    void account(const JobResult& result, ProgressDisplay& display);

    const Arguments& arguments_;
    std::ostream& messages_;
    BatchSettings settings_;
    SessionOptions options_;
    std::string standardInput_;  // the path that holds the picture of a "-" input
    std::unordered_set<std::string> taken_;
    Tally tally_;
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

bool Batch::handOut(InputList& inputs, OrderedJobs& jobs) {
    std::optional<InputEntry> entry = inputs.next();
    if (!entry) return false;
    const bool mine = inShard(entry->position);
    if (!entry->problem.empty()) {
        if (mine)
            jobs.giveDone(
                {JobResult::Kind::Refused, errorPrefix(entry->path) + entry->problem + '\n'});
        return true;
    }
    const std::string output = outputOf(entry->path);
    // Names from a list are only known as they come: every shard notes all of them, so that
    // the shards together write what one whole run writes.
    if (!arguments_.inputsFrom.empty() && !arguments_.outputDir.empty() &&
        !taken_.insert(output).second) {
        if (mine)
            jobs.giveDone({JobResult::Kind::Refused,
                           errorPrefix(entry->path) + output +
                               " is the output of an earlier input; not written over\n"});
        return true;
    }
    if (!mine) return true;
    if (arguments_.skipExisting) {
        std::error_code error;
        if (std::filesystem::exists(output, error)) {
            jobs.giveDone({JobResult::Kind::Skipped, {}});
            return true;
        }
    }
    const bool fromStandardInput =
        entry->path == kStandardStream && entry->position < arguments_.inputs.size();
    std::string input = fromStandardInput ? standardInput_ : entry->path;
    jobs.give([this, input = std::move(input), name = entry->path, output]() -> JobResult {
        // No picture starts once the batch is stopped, even before the waiting ones are dropped.
        if (interrupted()) return {JobResult::Kind::Cancelled, {}};
        std::ostringstream lines;
        SessionOptions options = options_;
        options.name = name;
        // One worker for each thread, so that its buffers are taken once for the whole batch.
        thread_local Worker worker;
        const int status = runSession(worker, input, output, arguments_.steps, lines, options);
        // A session that a stop cut short says nothing: the batch's status tells.
        if (status != 0 && interrupted()) return {JobResult::Kind::Cancelled, {}};
        return {status == 0 ? JobResult::Kind::Saved : JobResult::Kind::Refused, lines.str()};
    });
    return true;
}

void Batch::account(const JobResult& result, ProgressDisplay& display) {
    switch (result.kind) {
        case JobResult::Kind::Saved:
            ++tally_.saved;
            break;
        case JobResult::Kind::Skipped:
            ++tally_.skipped;
            break;
        case JobResult::Kind::Refused:
            ++tally_.refused;
            status_ = 1;
            break;
        case JobResult::Kind::Cancelled:
            return;
    }
    display.print(result.lines);
}

int Batch::run() {
    if (!arguments_.outputDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(arguments_.outputDir, error);
        if (error) {
            messages_ << errorPrefix(arguments_.outputDir)
                      << "cannot make the folder: " << error.message() << '\n';
            return 1;
        }
    }
    if (std::find(arguments_.inputs.begin(), arguments_.inputs.end(), kStandardStream) !=
        arguments_.inputs.end()) {
        const StandardInputPicture picture =
            readStandardInputPicture(maxPictureFileBytes(CliHost::batchLoadOptions().limits));
        if (interrupted()) return interruptedStatus();
        if (picture.path.empty()) {
            messages_ << errorPrefix(kStandardStream) << picture.error << '\n';
            return 1;
        }
        standardInput_ = picture.path;
    }
    // Opened without waiting: a FIFO's writer is waited for in the reads, which a stop ends.
    OpenedFile list;
    int listFd = -1;
    if (arguments_.inputsFrom == kStandardStream) {
        listFd = STDIN_FILENO;
    } else if (!arguments_.inputsFrom.empty()) {
        list = openToRead(arguments_.inputsFrom, Readable::Anything);
        if (!list.fd.valid()) {
            messages_ << errorPrefix(arguments_.inputsFrom) << std::strerror(list.error) << '\n';
            return 1;
        }
        listFd = list.fd.get();
    }
    InputList inputs(arguments_.inputs, listFd, arguments_.inputsFrom,
                     arguments_.nullSeparated ? '\0' : '\n');

    const std::optional<std::size_t> total = shardTotal(inputs.knownTotal());
    options_.nameEveryLine = !total || *total > 1 || arguments_.inputs.size() > 1;
    options_.format = arguments_.format;
    options_.quality = arguments_.quality;
    options_.quiet = arguments_.quiet;
    int threads = arguments_.jobs > 0 ? arguments_.jobs : usableProcessors();
    if (total) threads = static_cast<int>(std::clamp<std::size_t>(*total, 1, threads));
    // Enough in hand to keep every job busy while a slow picture holds up the order.
    const std::size_t inHand = 4 * static_cast<std::size_t>(threads) + 4;

    ProgressDisplay display(messages_, {settings_.terminal, arguments_.quiet}, total);
    {
        OrderedJobs jobs(threads);
        bool more = true;
        while (!interrupted()) {
            while (more && jobs.inHand() < inHand && !interrupted())
                more = handOut(inputs, jobs);
            if (!more && jobs.inHand() == 0) break;
            if (std::optional<JobResult> result = jobs.take(std::chrono::milliseconds(100))) {
                account(*result, display);
                while ((result = jobs.take(std::chrono::milliseconds(0))))
                    account(*result, display);
            }
            display.update(tally_);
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
    display.finish(tally_);
    if (!inputs.readError().empty()) {
        messages_ << "imageproc-cli: " << inputs.readError() << '\n';
        status_ = 1;
    }
    return interrupted() ? interruptedStatus() : status_;
}

}  // namespace

int runBatch(const Arguments& arguments, std::ostream& messages, const BatchSettings& settings) {
    return Batch(arguments, messages, settings).run();
}

int saveFirstFilter(const std::string& path, std::ostream& messages) {
    const std::string error = filterfile::saveFile(path, CustomFilterForm::initialTexts());
    if (error.empty()) return 0;
    messages << error << '\n';
    return 1;
}

}  // namespace imageproc::cli
