/*
 * Carries a custom filter through the session's dialog: textsOf writes a kernel as the strings to
 * type into it, and customStep shows the dialog and, when it gives a result, builds a plan step
 * from that and the filter values in session.imgMod.
 */
#include "api/CustomStep.h"

#include <array>
#include <charconv>
#include <cstddef>

#include "api/HeadlessHost.h"
#include "commands/CustomFilter.h"
#include "commands/Session.h"

namespace imageproc::api {

namespace {

// The shortest text that reads back as the same double.
std::string textOf(double number) {
    // to_chars writes no terminator; the zeroed array supplies it, since the shortest form of a
    // double takes at most 24 characters.
    std::array<char, 32> text{};
    std::to_chars(text.data(), text.data() + text.size(), number);
    return text.data();
}
}  // namespace

std::optional<pipeline::Step> customStep(HeadlessHost& host, Session& session) {
    const std::optional<commands::CustomRun> custom = commands::ShowCustomFilter(host, session);
    if (!custom) return std::nullopt;
    const ImgMod& img = session.imgMod;
    return pipeline::Step{pipeline::StepKind::Custom,
                          {img.FilterKernel, img.FilterDivisor, img.FilterBias},
                          custom->radius};
}

filterfile::FilterTexts textsOf(const Kernel& kernel) {
    filterfile::FilterTexts texts;
    texts.size = std::string(1, kernel.size == 5 ? '5' : '3');
    texts.divisor = textOf(kernel.divisor);
    texts.bias = textOf(kernel.bias);
    const std::size_t size = static_cast<std::size_t>(kernel.size);
    const std::size_t offset = size == 5 ? 0 : 1;  // a 3 x 3 kernel's first box in the grid
    // Weight (0, 0) of a 3 x 3 kernel lands in box 1 * 5 + 1 = 6, and weight (2, 2) in box 18.
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j)
            texts.weights[(i + offset) * 5 + j + offset] = textOf(kernel.weights[i * size + j]);
    }
    return texts;
}

}  // namespace imageproc::api
