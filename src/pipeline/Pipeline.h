#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pipeline/Plan.h"
#include "platform/picture/Decoders.h"
#include "platform/picture/RowDecoder.h"
#include "platform/picture/RowEncoder.h"

// A picture carried from its decoder through a plan's steps to its encoder a band of rows at a
// time, so that the memory it takes follows the picture's width, not its height: the decoded
// rows of a band and the records of the rows its steps reach around it.

namespace imageproc::pipeline {

struct PipelineOptions {
    // Rows a band; 0 chooses by the picture's width (see bandRowsFor).
    std::int32_t bandRows = 0;
    // Threads that paint bands at once. Above 1, the decoder runs on the calling thread and the
    // encoder on one of its own, so that the three overlap; the bytes are the same for any count.
    int threads = 1;
    // Called with the number of rows handed to the encoder so far, after every band (on the
    // encoder's thread).
    std::function<void(std::int32_t rows)> rowsDone = nullptr;
};

struct PipelineResult {
    codecs::DecodeResult read = codecs::DecodeResult::ok();  // the decoder's refusal, if any
    codecs::RowWriteResult written;                          // the encoder's failure, if any
    std::vector<double> seconds;                             // spent in each step

    bool ok() const { return read.decoded() && written.ok(); }
};

// The rows of a band for a picture of that width: about 128K pixels, from 1 to 256 rows (8
// at least where several threads paint, so that a band's rows are more than the rows that
// bands read around them).
std::int32_t bandRowsFor(std::int32_t width, int threads = 1);

// Decodes every row of `in`, paints the plan's steps over them and hands them to `out`, band
// after band, then has the decoder check the file's end and the encoder finish the file. It
// stops at the first refusal or failure, which the result holds. Throws std::bad_alloc when its
// memory cannot be had.
PipelineResult runPlan(codecs::RowDecoder& in, codecs::RowEncoder& out,
                       const std::vector<Step>& steps, const PipelineOptions& options = {});

}  // namespace imageproc::pipeline
