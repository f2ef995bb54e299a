#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace imageproc::cli {

// The step of a "custom=FILE" argument: Custom Filter with the filter file FILE.
inline constexpr std::string_view kCustomStep = "custom";

// One command of a session, as the menu would run it: "smooth", or "custom" with its file.
struct Step {
    std::string name;
    std::string argument;
};

struct Arguments {
    std::vector<std::string> inputs;
    std::string output;     // with one input
    std::string outputDir;  // with any number of inputs: DIR/<input name>.bmp
    std::vector<Step> steps;
    std::string saveFilter;  // --save-filter: write the custom filter dialog's first state there
    bool help = false;
    bool version = false;
    std::string error;  // a usage error, or empty
};

Arguments parseArguments(const std::vector<std::string_view>& args);

// Where each input's picture goes: --output, or the input's name in --output-dir with ".bmp".
std::vector<std::string> outputPaths(const Arguments& arguments);

extern const char* const kUsage;

}  // namespace imageproc::cli
