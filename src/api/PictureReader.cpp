#include "api/PictureReader.h"

#include <new>

#include "api/ArrayRows.h"
#include "commands/Commands.h"
#include "pipeline/Pipeline.h"

namespace imageproc::api {

Failure PictureReader::refused(const codecs::DecodeResult& result) const {
    if (result.outOfMemory) return Failure::memory();
    // Too large for the limits, in the command line's words.
    if (result.status == codecs::DecodeStatus::Oversized)
        return Failure::inFile(std::string(commands::kTooLarge), 0, path_);
    return Failure::inFile(result.reason, result.error, path_);
}

Failure PictureReader::open(const std::string& path, std::int64_t maxPixels) {
    path_ = path;
    try {
        codecs::OpenedInput file = codecs::openPictureInput(path);
        if (!file.result.decoded()) return refused(file.result);
        input_ = std::move(file.input);
        codecs::OpenedRows rows = codecs::openRows(*input_, pictureLimits(maxPixels));
        if (!rows.result.decoded()) return refused(rows.result);
        rows_ = std::move(rows.rows);
    } catch (const std::bad_alloc&) {
        return Failure::memory();
    }
    return {};
}

Failure PictureReader::read(std::uint8_t* out, int threads) {
    try {
        ArrayRowEncoder sink(out, width(), height());
        pipeline::PipelineOptions carrying;
        carrying.threads = threadsFor(width(), height(), threads);
        const pipeline::PipelineResult carried = pipeline::runPlan(*rows_, sink, {}, carrying);
        if (!carried.read.decoded()) return refused(carried.read);
    } catch (const std::bad_alloc&) {
        return Failure::memory();
    }
    return {};
}

}  // namespace imageproc::api
