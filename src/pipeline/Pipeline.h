#pragma once

#include <cstdint>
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
};

struct PipelineResult {
    codecs::DecodeResult read = codecs::DecodeResult::ok();  // the decoder's refusal, if any
    codecs::RowWriteResult written;                          // the encoder's failure, if any
    std::vector<double> seconds;                             // spent in each step

    bool ok() const { return read.decoded() && written.ok(); }
};

// The rows of a band for a picture of that width: about 128K pixels, from 8 to 256 rows.
std::int32_t bandRowsFor(std::int32_t width);

// Decodes every row of `in`, paints the plan's steps over them and hands them to `out`, band
// after band, then has the decoder check the file's end and the encoder finish the file. It
// stops at the first refusal or failure, which the result holds. Throws std::bad_alloc when its
// memory cannot be had.
PipelineResult runPlan(codecs::RowDecoder& in, codecs::RowEncoder& out,
                       const std::vector<Step>& steps, const PipelineOptions& options = {});

}  // namespace imageproc::pipeline
