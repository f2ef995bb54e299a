#include "cli/Worker.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

#include "api/CustomStep.h"
#include "api/HeadlessHost.h"
#include "api/Imageproc.h"
#include "cli/FileIdentity.h"
#include "cli/Interrupt.h"
#include "cli/Report.h"
#include "commands/Commands.h"
#include "commands/Session.h"
#include "filters/FilterRun.h"
#include "pipeline/Pipeline.h"
#include "platform/NotEnoughMemory.h"
#include "platform/OutputFile.h"
#include "platform/picture/PictureInput.h"
#include "platform/picture/RowDecoder.h"
#include "platform/picture/RowEncoder.h"

namespace imageproc::cli {

namespace {

std::string outputName(const std::string& output) {
    return output == kStandardStream ? std::string(kStandardOutputName) : output;
}

// The line that refuses output when it is a file this session reads, by any name or link: the
// picture's own file (standard input's when the picture comes on it), a custom step's filter
// file, or the list of inputs. Writing it would destroy what a later run, or the rest of this
// one, reads again. Standard output counts when it is such a file. Empty when output is none.
std::string readFileRefusal(const std::string& input, const std::string& name,
                            const std::string& output, const std::vector<Step>& steps,
                            const SessionOptions& options) {
    const std::optional<FileIdentity> written = FileIdentity::ofOutput(output);
    if (!written) return {};
    if (written == FileIdentity::at(input))
        return problemLine(name, "the input and its output are the same file");
    for (const Step& step : steps) {
        if (step.name == kCustomStep && written == FileIdentity::at(step.argument))
            return problemLine(outputName(output),
                               "the output is a filter file the steps read; not written over");
    }
    if (written == options.list)
        return problemLine(outputName(output),
                           "the output is the list of inputs; not written over");
    return {};
}

class Run {
public:
    Run(Worker& worker, const std::vector<Step>& steps, std::ostream& lines,
        const SessionOptions& options, const std::string& name)
        : host_(worker.host()),
          session_(worker.session()),
          steps_(steps),
          lines_(lines),
          options_(options),
          name_(name) {}

    Ending run(const std::string& input, const std::string& output);

private:
    bool planStep(const Step& step, std::vector<pipeline::Step>& plan);
    Ending refused(const codecs::DecodeResult& result);
    Ending failedOutput(const std::string& output, std::string_view reason, int error);
    void reportSeconds(const std::vector<double>& seconds);

    HeadlessHost& host_;
    Session& session_;
    const std::vector<Step>& steps_;
    std::ostream& lines_;
    const SessionOptions& options_;
    const std::string& name_;
};

// The picture could not be read or used: a damaged file, or one past the limits. Memory is not
// the picture's fault: it is counted with the outputs not made.
Ending Run::refused(const codecs::DecodeResult& result) {
    const bool tooLarge = result.status == codecs::DecodeStatus::Oversized;
    lines_ << problemLine(name_, tooLarge ? commands::kTooLarge : std::string_view(result.reason));
    return result.outOfMemory ? Ending::OutputFailed : Ending::InputRefused;
}

Ending Run::failedOutput(const std::string& output, std::string_view reason, int error) {
    lines_ << problemLine(outputName(output), reason);
    return error == ENOSPC || error == EDQUOT ? Ending::DiskFull : Ending::OutputFailed;
}

Ending Run::run(const std::string& input, const std::string& output) {
    const codecs::OpenedInput file = codecs::openPictureInput(input);
    if (!file.result.decoded()) return refused(file.result);
    const codecs::OpenedRows rows = codecs::openRows(*file.input, options_.limits);
    if (!rows.result.decoded()) return refused(rows.result);

    std::vector<pipeline::Step> plan;
    for (const Step& step : steps_) {
        if (!planStep(step, plan)) return Ending::OutputFailed;
    }
    const int width = rows.rows->width(), height = rows.rows->height();
    const codecs::RowFormat format = options_.format;
    if (const std::string why = codecs::sizeRefusal(format, width, height); !why.empty())
        return failedOutput(output, why, 0);

    if (options_.makeFolders) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(output).parent_path(), error);
        if (error)
            return failedOutput(output, "cannot make its folder: " + error.message(),
                                error.value());
    }
    OutputFile out;
    if (const WriteResult opened = out.open(output); !opened.written())
        return failedOutput(output, opened.withoutName(), opened.error);
    pipeline::PipelineOptions carrying;
    carrying.threads = api::threadsFor(width, height, options_.threads);
    codecs::RowWriteResult started;
    const auto encoder = api::encoderFor(format, out.fd(), width, height, options_.quality,
                                         carrying.threads, started);
    if (!encoder) return failedOutput(output, started.reason, started.error);
    // What of the picture is made, as the bands are written: taken back whatever the ending.
    std::int64_t told = 0;
    if (options_.progress) {
        carrying.rowsDone = [&](std::int32_t rowsWritten) {
            const std::int64_t made = std::int64_t{rowsWritten} * 1000 / height;
            options_.progress(made - told);
            told = made;
        };
    }
    const struct TakeBack {
        const SessionOptions& options;
        const std::int64_t& told;
        ~TakeBack() {
            if (options.progress && told != 0) options.progress(-told);
        }
    } takeBack{options_, told};
    const pipeline::PipelineResult carried =
        pipeline::runPlan(*rows.rows, *encoder, plan, carrying);
    if (!carried.read.decoded()) return refused(carried.read);
    if (!carried.written.ok())
        return failedOutput(output, carried.written.reason, carried.written.error);
    if (const WriteResult committed = out.commit(); !committed.written()) {
        // Standard output's reader has gone: as SIGPIPE would, the batch stops without a word.
        if (committed.error == EPIPE && output == kStandardStream && endsQuietlyForClosedOutput())
            return Ending::OutputFailed;
        return failedOutput(output, committed.withoutName(), committed.error);
    }
    reportSeconds(carried.seconds);
    return Ending::Saved;
}

// A custom step's filter file goes through the session's custom filter dialog, Load Filter and
// Process Now, as the menu command's dialog would take it; the plan keeps what the dialog left in
// the shared state. False when the session cannot go on: the file could not be used, after
// which the dialog was left with Cancel.
bool Run::planStep(const Step& step, std::vector<pipeline::Step>& plan) {
    if (step.name != kCustomStep) {
        plan.push_back({*pipeline::stepNamed(step.name)});
        return true;
    }
    host_.loadFilterAtNextShowing(step.argument);
    const std::optional<pipeline::Step> custom = api::customStep(host_, session_);
    const HeadlessHost::FilterFileReport& report = host_.filterFileReport();
    if (!report.warning.empty() && !options_.quiet)
        lines_ << warningLine(step.argument, report.warning);
    if (!report.problem.empty()) lines_ << problemLine(step.argument, report.problem);
    if (!custom) return false;
    plan.push_back(*custom);
    return true;
}

// With --verbose, each command's completion message, as the desktop program shows it, with the
// seconds the command's rule took over all the bands.
void Run::reportSeconds(const std::vector<double>& seconds) {
    if (!options_.verbose) return;
    for (const double spent : seconds) {
        if (options_.nameEveryLine) lines_ << quotedName(name_) << ": ";
        lines_ << completionMessage(spent) << '\n';
    }
}

}  // namespace

Worker::Worker() = default;
Worker::~Worker() = default;

void Worker::startAfresh() {
    // Nothing runs inside a headless session's pump, so its store is cleared as the read-in
    // goes, never in a pass of its own.
    if (session_) {
        session_->restart();
    } else {
        session_ = std::make_unique<Session>(Session::StoreStart::ClearedAtReadIn);
    }
    if (host_) {
        // The picture the last input left becomes the spare that the next one is decoded into,
        // and the picture box takes the spare's smaller memory: a worker keeps one picture's
        // memory, not two.
        host_->picture().take(session_->spare);
        host_->restart();
    } else {
        host_ = std::make_unique<HeadlessHost>();
    }
}

Ending runSession(Worker& worker, const std::string& input, const std::string& output,
                  const std::vector<Step>& steps, std::ostream& lines,
                  const SessionOptions& options) {
    const std::string& name = options.name.empty() ? input : options.name;
    // Whatever goes wrong here ends this input only; the worker's memory stays as it was, and
    // the next input starts it afresh.
    try {
        if (const std::string refusal = readFileRefusal(input, name, output, steps, options);
            !refusal.empty()) {
            lines << refusal;
            return Ending::OutputFailed;
        }
        worker.startAfresh();
        return Run(worker, steps, lines, options, name).run(input, output);
    } catch (const std::bad_alloc&) {
        lines << problemLine(name, kNotEnoughMemory);
    } catch (const std::exception& failure) {
        lines << problemLine(name, failure.what());
    }
    return Ending::OutputFailed;
}

void SessionOptions::takeFrom(const Arguments& arguments) {
    format = arguments.format;
    quality = arguments.quality;
    verbose = arguments.verbose;
    quiet = arguments.quiet;
    limits = pictureLimits(arguments.maxPixels, arguments.desktopLimit);
}

codecs::DecodeLimits SessionOptions::pictureLimits(std::int64_t maxPixels, bool desktopLimit) {
    return api::pictureLimits(maxPixels, desktopLimit);
}

Ending runSession(const std::string& input, const std::string& output,
                  const std::vector<Step>& steps, std::ostream& lines,
                  const SessionOptions& options) {
    Worker worker;
    return runSession(worker, input, output, steps, lines, options);
}

}  // namespace imageproc::cli
