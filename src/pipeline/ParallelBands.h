#pragma once

#include "pipeline/Pipeline.h"

namespace imageproc::pipeline {

// runPlan over several threads: the calling thread decodes, `options.threads` threads paint
// bands, and one thread hands them to the encoder in order. A band in flight holds its rows and
// the rows its steps read around it; two more bands than painters are in flight at most.
PipelineResult runPlanInParallel(codecs::RowDecoder& in, codecs::RowEncoder& out,
                                 const std::vector<Step>& steps, std::int32_t bandRows,
                                 const PipelineOptions& options);

}  // namespace imageproc::pipeline
