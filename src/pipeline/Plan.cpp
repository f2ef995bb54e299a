#include "pipeline/Plan.h"

#include <array>
#include <utility>

#include "platform/numbers.h"

namespace imageproc::pipeline {

std::optional<StepKind> stepNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, StepKind>, 6> kNames{{
        {"smooth", StepKind::Smooth},
        {"sharpen", StepKind::Sharpen},
        {"emboss", StepKind::Emboss},
        {"diffuse", StepKind::Diffuse},
        {"pixelize", StepKind::Pixelize},
        {"solarize", StepKind::Solarize},
    }};
    for (const auto& [named, kind] : kNames) {
        if (named == name) return kind;
    }
    return std::nullopt;
}

std::int32_t reachOf(const Step& step) {
    switch (step.kind) {
        case StepKind::Solarize:
            return 0;
        case StepKind::Diffuse:
            return 2;
        case StepKind::Pixelize:
            return 5;
        case StepKind::Custom:
            return step.radius;
        default:
            return 1;
    }
}

std::int64_t discsOf(std::int32_t width, std::int32_t height) {
    // As Pixelize counts them: a third of each size, rounded to nearest.
    const std::int64_t rows = numbers::toInt32(height / 3.0);
    const std::int64_t perRow = numbers::toInt32(width / 3.0);
    return rows > 0 && perRow > 0 ? rows * perRow : 0;
}

std::uint64_t drawsOf(const Step& step, std::int32_t width, std::int32_t height) {
    if (step.kind == StepKind::Diffuse) {
        // Rows and columns 2 to size - 3: none below 5 pixels.
        if (width < 5 || height < 5) return 0;
        return 2 * static_cast<std::uint64_t>(width - 4) * static_cast<std::uint64_t>(height - 4);
    }
    if (step.kind == StepKind::Pixelize)
        return 3 * static_cast<std::uint64_t>(discsOf(width, height));
    return 0;
}

}  // namespace imageproc::pipeline
