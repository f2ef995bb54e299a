#include "cli/Arguments.h"

#include <filesystem>
#include <set>

#include "commands/Commands.h"

namespace imageproc::cli {

const char* const kUsage =
    "Usage: imageproc-cli --input IN --output OUT [COMMAND ...]\n"
    "       imageproc-cli --input IN [--input IN ...] --output-dir DIR [COMMAND ...]\n"
    "       imageproc-cli --save-filter FILE\n"
    "\n"
    "Opens each picture IN as the desktop program's Open Image does, applies each COMMAND in\n"
    "order as if chosen from its Process Image menu, and saves the result as a 24-bit BMP\n"
    "(OUT, or DIR/NAME.bmp for an input named NAME.ext). Every input starts a fresh session.\n"
    "\n"
    "Commands: smooth sharpen emboss diffuse pixelize solarize custom=FILE.FLR\n"
    "  custom=FILE.FLR   Custom Filter with FILE.FLR loaded into its dialog, then Process Now;\n"
    "                    the dialog keeps its texts for the session, so a file that ends\n"
    "                    early leaves the later boxes as the command before left them\n"
    "\n"
    "Options:\n"
    "  --input IN        a picture to process (GIF, BMP, JPEG, ...; at most 800 x 800)\n"
    "  --output OUT      where to save the result, with a single input\n"
    "  --output-dir DIR  where to save the results, one BMP per input (made if missing)\n"
    "  --save-filter FILE  write the custom filter dialog's first state (the 3 x 3 mean)\n"
    "                      as a filter file to start from\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Completion messages go to standard error, one line per command; with several inputs\n"
    "each line starts with its input. A picture that cannot be loaded or is too large is\n"
    "reported there too, and nothing is written for it; the other inputs still go on.\n"
    "Exit status: 0 on success, 1 when a picture cannot be loaded, is too large or cannot\n"
    "be saved, or a filter file cannot be read or used, 2 for a usage error.\n";

namespace {

bool isCommand(std::string_view name) {
    for (const auto& command : commands::filterCommands()) {
        if (command.name == name) return true;
    }
    return false;
}

}  // namespace

Arguments parseArguments(const std::vector<std::string_view>& args) {
    Arguments result;
    const auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasValue = false;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasValue = true;
            }
        }
        const auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            result.help = true;
        } else if (arg == "--version") {
            result.version = true;
        } else if (arg == "--input" || arg == "--output" || arg == "--output-dir" ||
                   arg == "--save-filter") {
            if (!takeValue() || value.empty()) return fail(std::string(arg) + " needs a value");
            if (arg == "--input") result.inputs.emplace_back(value);
            if (arg == "--output") result.output = value;
            if (arg == "--output-dir") result.outputDir = value;
            if (arg == "--save-filter") result.saveFilter = value;
        } else if (arg.starts_with("-")) {
            return fail("unknown option " + std::string(arg));
        } else if (arg.starts_with(std::string(kCustomStep) + "=")) {
            const std::string_view file = arg.substr(kCustomStep.size() + 1);
            if (file.empty()) return fail(std::string(kCustomStep) + "= needs a filter file");
            result.steps.push_back({std::string(kCustomStep), std::string(file)});
        } else if (isCommand(arg)) {
            result.steps.push_back({std::string(arg), {}});
        } else {
            return fail("unknown command " + std::string(arg));
        }
    }
    if (result.help || result.version) return result;
    if (!result.saveFilter.empty()) {
        const bool alone = result.inputs.empty() && result.output.empty() &&
                           result.outputDir.empty() && result.steps.empty();
        return alone ? result : fail("--save-filter takes no other options or commands");
    }
    if (result.inputs.empty()) return fail("--input is missing");
    if (!result.output.empty() && !result.outputDir.empty()) {
        return fail("give either --output or --output-dir, not both");
    }
    if (result.output.empty() && result.outputDir.empty()) return fail("--output is missing");
    if (!result.output.empty() && result.inputs.size() > 1) {
        return fail("several inputs need --output-dir");
    }
    if (!result.outputDir.empty()) {
        std::set<std::string> seen;
        for (const std::string& path : outputPaths(result)) {
            if (!seen.insert(path).second) return fail("two inputs would both be saved as " + path);
        }
    }
    return result;
}

std::vector<std::string> outputPaths(const Arguments& arguments) {
    if (!arguments.output.empty()) return {arguments.output};
    std::vector<std::string> paths;
    for (const std::string& input : arguments.inputs) {
        const std::filesystem::path name = std::filesystem::path(input).stem();
        paths.push_back((std::filesystem::path(arguments.outputDir) / name).string() + ".bmp");
    }
    return paths;
}

}  // namespace imageproc::cli
