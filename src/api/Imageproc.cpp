/*
 * Runs filter commands over a picture in memory and saves such a picture to a file. run has a
 * Planner turn the commands into steps, then runPlan draws rows from an ArrayRowDecoder and hands
 * them to an ArrayRowEncoder over the caller's buffer. save sends the rows through an empty plan
 * into a file encoder and commits the file last. Both check the picture's size before anything
 * else, and both return refusals and std::bad_alloc as a Failure.
 */
#include "api/Imageproc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <new>

#include "api/ArrayRows.h"
#include "api/CustomStep.h"
#include "api/HeadlessHost.h"
#include "commands/Session.h"
#include "pipeline/Pipeline.h"
#include "platform/NotEnoughMemory.h"
#include "platform/OutputFile.h"
#include "platform/picture/FormatOfName.h"

namespace imageproc::api {

namespace {

// What a run's custom commands share, as the command line's session does: the session and its
// custom filter dialog, made at the first custom command.
class Planner {
public:
    RunResult plan(const std::vector<Command>& commands, std::vector<pipeline::Step>& steps);

private:
    Failure planCustom(const Command& command, std::vector<pipeline::Step>& steps,
                       std::vector<Warning>& warnings);

    // Declared before host_, so it is destroyed after it: the host's dialog model is made with a
    // reference to filter state such as the session holds.
    std::unique_ptr<Session> session_;
    std::unique_ptr<HeadlessHost> host_;
};

// The size is settled first because the weight count here and the indexing in textsOf depend on
// it: 3 needs 9 weights, 5 needs 25. NaN and infinities are refused, while a divisor of 0 is
// finite and passes.
Failure refusalOfKernel(const Kernel& kernel) {
    if (kernel.size != 3 && kernel.size != 5)
        return Failure::value("a kernel is 3 x 3 or 5 x 5 weights");
    if (kernel.weights.size() != static_cast<std::size_t>(kernel.size * kernel.size))
        return Failure::value("a " + std::to_string(kernel.size) + " x " +
                              std::to_string(kernel.size) + " kernel has " +
                              std::to_string(kernel.size * kernel.size) + " weights");
    for (const double weight : kernel.weights) {
        if (!std::isfinite(weight)) return Failure::value("a kernel's weights are finite numbers");
    }
    if (!std::isfinite(kernel.divisor) || !std::isfinite(kernel.bias))
        return Failure::value("the divisor and the bias are finite numbers");
    return {};
}

Failure Planner::planCustom(const Command& command, std::vector<pipeline::Step>& steps,
                            std::vector<Warning>& warnings) {
    if (!command.kernel && command.filterFile.empty())
        return Failure::value("custom needs a kernel or a filter file");
    if (command.kernel) {
        if (Failure refused = refusalOfKernel(*command.kernel); !refused.ok()) return refused;
    }
    if (!session_) {
        session_ = std::make_unique<Session>(Session::StoreStart::ClearedAtReadIn);
        host_ = std::make_unique<HeadlessHost>();
    }
    // The kernel wins when a command has both. Either call only stores the input in the host; the
    // dialog uses it when customStep shows it, so this must come first.
    if (command.kernel) {
        host_->typeAtNextShowing(textsOf(*command.kernel));
    } else {
        host_->loadFilterAtNextShowing(command.filterFile);
    }
    const std::optional<pipeline::Step> step = customStep(*host_, *session_);
    // Each showing of the dialog resets the report, so it has to be read after customStep and
    // before the next custom command.
    const HeadlessHost::FilterFileReport& report = host_->filterFileReport();
    // Taken before step is looked at, because a file that ended early can still give a step.
    if (!report.warning.empty()) warnings.push_back({command.filterFile, report.warning});
    if (step) {
        steps.push_back(*step);
        return {};
    }
    // A refusal of the numbers, or a problem without a system error number such as an empty path,
    // counts as a bad value; the rest are file failures that carry the number.
    if (report.refused || report.error == 0)
        return Failure::value(report.problem, command.filterFile);
    return Failure::inFile(report.problem, report.error, command.filterFile);
}

// Plans the commands in order and stops at the first failure. steps may then already hold the
// commands before it, so a caller must look at failure before using them; warnings gathered so far
// stay in the result.
RunResult Planner::plan(const std::vector<Command>& commands, std::vector<pipeline::Step>& steps) {
    RunResult result;
    for (const Command& command : commands) {
        if (command.name == "custom") {
            result.failure = planCustom(command, steps, result.warnings);
        } else if (const auto kind = pipeline::stepNamed(command.name)) {
            steps.push_back({*kind});
        } else {
            result.failure = Failure::value(
                "no command is named \"" + command.name +
                "\": they are smooth, sharpen, emboss, diffuse, pixelize, solarize and custom");
        }
        if (!result.failure.ok()) break;
    }
    return result;
}

}  // namespace

Failure Failure::value(std::string reason, std::string file) {
    return {Kind::Value, std::move(reason), 0, std::move(file)};
}

Failure Failure::inFile(std::string reason, int error, std::string file) {
    return {Kind::File, std::move(reason), error, std::move(file)};
}

Failure Failure::memory() {
    return {Kind::Memory, std::string(kNotEnoughMemory), ENOMEM, {}};
}

// The side limit is set only for desktopLimit; otherwise the default of DecodeLimits stands.
codecs::DecodeLimits pictureLimits(std::int64_t maxPixels, bool desktopLimit) {
    codecs::DecodeLimits limits;
    limits.maxPixelBytes = 0;
    limits.maxPixels = maxPixels;
    if (desktopLimit) limits.maxSide = kMaxImageSize;
    return limits;
}

namespace {
// Compared with a count of pixels: 2000 x 2000 reaches it, 1999 x 2000 = 3,998,000 does not.
constexpr std::int64_t kManyBands = 4'000'000;
}

// Gives 1 for a smaller picture and for a wanted of 1 or less, zero and negatives included. The
// callers here run checkPicture first; with each side at most INT_MAX the product fits in 64 bits.
int threadsFor(std::int64_t width, std::int64_t height, int wanted) {
    return width * height >= kManyBands && wanted > 1 ? wanted : 1;
}

// The PNG encoder is chosen by picture size and not by threads, so a large PNG takes the parallel
// one even with a single thread. Width is widened before multiplying, as 50000 x 50000 would
// overflow an int.
std::unique_ptr<codecs::RowEncoder> encoderFor(codecs::RowFormat format, int fd, int width,
                                               int height, int quality, int threads,
                                               codecs::RowWriteResult& failure) {
    if (format == codecs::RowFormat::Png && std::int64_t{width} * height >= kManyBands)
        return codecs::makeParallelPngEncoder(fd, width, height, std::max(threads, 1), failure);
    return codecs::makeRowEncoder(format, fd, width, height, quality, failure);
}

// The INT_MAX test guards the later narrowing of both sizes to int, in ArrayRowDecoder and in
// save.
Failure checkPicture(const RgbView& picture, std::int64_t maxPixels) {
    if (picture.width > INT_MAX || picture.height > INT_MAX)
        return Failure::value("a picture is at most " + std::to_string(INT_MAX) +
                              " pixels wide and high");
    const codecs::DecodeResult sized =
        codecs::checkAnnouncedSize(picture.width, picture.height, pictureLimits(maxPixels));
    if (!sized.decoded()) return Failure::value(sized.reason);
    return {};
}

RunResult run(const RgbView& picture, const std::vector<Command>& commands, std::uint8_t* out,
              const Options& options) {
    try {
        if (Failure refused = checkPicture(picture, options.maxPixels); !refused.ok())
            return {refused, {}};
        std::vector<pipeline::Step> steps;
        Planner planner;
        RunResult result = planner.plan(commands, steps);
        // Planning ends before the sink exists, so a refused command leaves out untouched.
        if (!result.failure.ok()) return result;
        ArrayRowDecoder in(picture);
        // out must have room for width x height x 3 bytes, as the sink writes packed rows with no
        // padding.
        ArrayRowEncoder sink(out, in.width(), in.height());
        pipeline::PipelineOptions carrying;
        carrying.threads = threadsFor(picture.width, picture.height, options.threads);
        pipeline::runPlan(in, sink, steps, carrying);
        return result;
    } catch (const std::bad_alloc&) {
        // This replaces the whole result, so warnings gathered before the allocation failed are
        // dropped.
        return {Failure::memory(), {}};
    }
}

// The name, the quality and the format's size limits are checked before the output file is opened,
// so a refusal on those grounds returns without opening it.
Failure save(const RgbView& picture, const std::string& path, int quality, int threads) {
    try {
        if (Failure refused = checkPicture(picture, 0); !refused.ok()) return refused;
        const std::optional<codecs::RowFormat> format = codecs::formatOfName(path);
        if (!format) return Failure::value(std::string(codecs::kUnwrittenExtension), path);
        if (quality < 1 || quality > 100)
            return Failure::value("quality is a whole number from 1 to 100, not " +
                                  std::to_string(quality));
        const int width = static_cast<int>(picture.width),
                  height = static_cast<int>(picture.height);
        if (const std::string why = codecs::sizeRefusal(*format, width, height); !why.empty())
            return Failure::value(why, path);
        OutputFile file;
        if (const WriteResult opened = file.open(path); !opened.written())
            return Failure::inFile(opened.withoutName(), opened.error, path);
        pipeline::PipelineOptions carrying;
        carrying.threads = threadsFor(width, height, threads);
        codecs::RowWriteResult started;
        const auto encoder =
            encoderFor(*format, file.fd(), width, height, quality, carrying.threads, started);
        if (!encoder) return Failure::inFile(started.reason, started.error, path);
        ArrayRowDecoder in(picture);
        // With no steps in the plan, the picture's rows go to the encoder unfiltered.
        const pipeline::PipelineResult carried = pipeline::runPlan(in, *encoder, {}, carrying);
        if (!carried.written.ok())
            return Failure::inFile(carried.written.reason, carried.written.error, path);
        // Reached only when the pipeline reports its writing ok; each earlier return leaves the
        // file uncommitted. The commit can fail too, and is reported as a file failure.
        if (const WriteResult committed = file.commit(); !committed.written())
            return Failure::inFile(committed.withoutName(), committed.error, path);
    } catch (const std::bad_alloc&) {
        return Failure::memory();
    }
    return {};
}

}  // namespace imageproc::api
