#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "filters/Custom.h"

// What the command line does to a picture, as the steps of a plan: the Process Image menu's
// commands in the order given, each with what it needs settled before the first row (a custom
// filter's weights, divisor, bias and size). Every step reads the records of the picture as it
// was opened and paints over what the steps before it left, as the menu commands do.

namespace imageproc::pipeline {

enum class StepKind { Smooth, Sharpen, Emboss, Diffuse, Pixelize, Solarize, Custom };

struct Step {
    StepKind kind = StepKind::Smooth;
    CustomKernel kernel{};    // Custom: its divisor already 1 where the dialog gave 0
    std::int16_t radius = 1;  // Custom: 1 for 3 x 3, 2 for 5 x 5
};

// The step of a command the command line names ("smooth" ... "solarize"); not "custom", whose
// settings come from its filter file.
std::optional<StepKind> stepNamed(std::string_view name);

// How far from the pixel it paints a step reads the records, in rows: one for the 3 x 3
// rules, two for Diffuse and a 5 x 5 kernel, none for Solarize, and five for Pixelize, whose
// discs (radius 4 and the half pixel of their edge) take the colour under a centre up to five
// rows away from a row they cover.
std::int32_t reachOf(const Step& step);

// How many numbers of the random sequence the step draws on a picture of width x height: two a
// pixel for Diffuse, three a disc for Pixelize, none for the others.
std::uint64_t drawsOf(const Step& step, std::int32_t width, std::int32_t height);

// Pixelize's discs on a picture of width x height: disc rows x discs a row.
std::int64_t discsOf(std::int32_t width, std::int32_t height);

}  // namespace imageproc::pipeline
