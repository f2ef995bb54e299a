#include "cli/Arguments.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <set>

#include "commands/Commands.h"

namespace imageproc::cli {

const char* const kTryHelp = "Try 'imageproc-cli --help' for more information.";

namespace {

bool isCommand(std::string_view name) {
    for (const auto& command : commands::filterCommands()) {
        if (command.name == name) return true;
    }
    return false;
}

// A word that reads as a mistyped command rather than a file: no folder, no extension, and no
// such file.
bool looksLikeACommand(const std::string& word) {
    if (word == kStandardStream) return false;
    if (word.find('/') != std::string::npos || word.find('.') != std::string::npos) return false;
    struct stat info {};
    return ::stat(word.c_str(), &info) != 0;
}

template <class Number>
bool toInt(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end;
}

// CLI11 names an option that lacks its value in "NAME: 1 required TEXT missing".
std::string reworded(const CLI::ParseError& error) {
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        if (const auto colon = text.find(':'); colon != std::string::npos)
            return text.substr(0, colon) + " needs a value";
    }
    return text;
}

struct Words {
    std::vector<std::string> inputOptions;  // each --input
    std::vector<std::string> positionals;
    std::string format, quality, jobs, shard, maxPixels;
    // Given, even as an empty word: "--jobs ''" is a mistake, not the default.
    bool formatGiven = false, qualityGiven = false, jobsGiven = false, shardGiven = false,
         maxPixelsGiven = false;
};

// Inputs from --input and positional words in the order given; commands after them.
std::string sortWords(const CLI::App& app, const CLI::Option* input, const Words& words,
                      Arguments& result) {
    std::size_t nextInput = 0;
    std::size_t nextWord = 0;
    for (const CLI::Option* option : app.parse_order()) {
        if (option == input) {
            result.inputs.push_back(words.inputOptions.at(nextInput++));
            continue;
        }
        if (option->get_name() != "WORDS") continue;
        const std::string& word = words.positionals.at(nextWord++);
        if (word.starts_with(std::string(kCustomStep) + "=")) {
            const std::string file = word.substr(kCustomStep.size() + 1);
            if (file.empty()) return std::string(kCustomStep) + "= needs a filter file";
            result.steps.push_back({std::string(kCustomStep), file});
        } else if (isCommand(word)) {
            result.steps.push_back({word, {}});
        } else if (!result.steps.empty() || looksLikeACommand(word)) {
            return "unknown command " + word;
        } else {
            result.inputs.push_back(word);
        }
    }
    for (const std::string& path : result.inputs) {
        if (path.empty()) return "--input needs a value";
    }
    return {};
}

std::string readNumbers(const Words& words, Arguments& result) {
    if (words.formatGiven) {
        const auto format = formatNamed(words.format);
        if (!format) return "--format takes bmp, png or jpeg, not " + words.format;
        result.format = *format;
    }
    if (words.qualityGiven &&
        (!toInt(words.quality, result.quality) || result.quality < 1 || result.quality > 100))
        return "--quality takes a whole number from 1 to 100, not " + words.quality;
    if (words.maxPixelsGiven && (!toInt(words.maxPixels, result.maxPixels) || result.maxPixels < 0))
        return "--max-pixels takes a whole number of 0 (no limit) or more, not " + words.maxPixels;
    if (words.jobsGiven && (!toInt(words.jobs, result.jobs) || result.jobs < 1))
        return "--jobs takes a whole number of 1 or more, not " + words.jobs;
    if (words.shardGiven) {
        const auto slash = words.shard.find('/');
        const bool read =
            slash != std::string::npos &&
            toInt(std::string_view(words.shard).substr(0, slash), result.shardIndex) &&
            toInt(std::string_view(words.shard).substr(slash + 1), result.shardCount);
        if (!read || result.shardCount < 1 || result.shardIndex < 0 ||
            result.shardIndex >= result.shardCount)
            return "--shard takes K/N with 0 <= K < N, not " + words.shard;
    }
    return {};
}

// What the options say together, once each is read.
std::string checkTogether(const Arguments& result, bool formatGiven) {
    if (!result.saveFilter.empty()) {
        const bool alone = result.inputs.empty() && result.inputsFrom.empty() &&
                           result.output.empty() && result.outputDir.empty() &&
                           result.steps.empty();
        return alone ? std::string() : "--save-filter takes no other options or commands";
    }
    if (result.inputs.empty() && result.inputsFrom.empty()) return "no input given";
    if (!result.output.empty() && !result.outputDir.empty())
        return "give either --output or --output-dir, not both";
    if (result.output.empty() && result.outputDir.empty())
        return "no output given; name one with -o OUT or a folder with --output-dir DIR";
    if ((result.parents || !result.base.empty()) && result.outputDir.empty())
        return std::string(result.parents ? "--parents" : "--base") + " needs --output-dir";
    if (result.quiet && result.verbose) return "give either --quiet or --verbose, not both";
    if (!result.output.empty() && (result.inputs.size() > 1 || !result.inputsFrom.empty()))
        return "several inputs need --output-dir";
    std::size_t standardInputs = result.inputsFrom == kStandardStream ? 1 : 0;
    for (const std::string& input : result.inputs)
        standardInputs += input == kStandardStream;
    if (standardInputs > 1) return "standard input can be read only once";
    if (standardInputs == 1 && result.inputsFrom != kStandardStream && result.output.empty())
        return "a picture from standard input needs --output";
    if (!result.output.empty() && result.output != kStandardStream) {
        const auto named = formatOfName(result.output);
        if (!named)
            return "cannot write " + result.output +
                   ": its extension is none of .bmp, .png, "
                   ".jpg and .jpeg";
        if (formatGiven && *named != result.format)
            return "--format does not match the extension of " + result.output;
    }
    if (result.skipExisting && result.output == kStandardStream)
        return "--skip-existing needs an output file";
    if (!result.outputDir.empty() && result.inputsFrom.empty()) {
        std::set<std::string> seen;
        for (const std::string& path : outputPaths(result)) {
            if (!path.empty() && !seen.insert(path).second)
                return "two inputs would both be saved as " + path;
        }
    }
    return {};
}

}  // namespace

Arguments parseArguments(const std::vector<std::string_view>& args) {
    Arguments result;
    Words words;
    CLI::App app("imageproc-cli", "imageproc-cli");
    app.set_help_flag();  // our own text, below
    app.allow_extras();   // to word the complaint about an unknown option ourselves
    app.add_flag("-h,--help", result.help);
    app.add_flag("--version", result.version);
    CLI::Option* input = app.add_option("--input", words.inputOptions);
    app.add_flag("--null", result.nullSeparated);
    app.add_flag("--skip-existing", result.skipExisting);
    app.add_flag("-q,--quiet", result.quiet);
    app.add_flag("-v,--verbose", result.verbose);
    app.add_flag("--desktop-limit", result.desktopLimit);
    app.add_flag("--parents", result.parents);
    app.add_option("WORDS", words.positionals);
    // The options that take one word. Their Option is kept, as looking one up by its name
    // allocates inside a call of CLI11's that must not throw: a failed allocation would abort.
    const struct {
        const char* name;
        std::string* value;
        bool* given;
        CLI::Option* option;
    } valued[] = {
        {"--inputs-from", &result.inputsFrom, nullptr,
         app.add_option("--inputs-from", result.inputsFrom)},
        {"--output", &result.output, nullptr, app.add_option("-o,--output", result.output)},
        {"--output-dir", &result.outputDir, nullptr,
         app.add_option("--output-dir", result.outputDir)},
        {"--base", &result.base, nullptr, app.add_option("--base", result.base)},
        {"--save-filter", &result.saveFilter, nullptr,
         app.add_option("--save-filter", result.saveFilter)},
        {"--format", &words.format, &words.formatGiven, app.add_option("--format", words.format)},
        {"--quality", &words.quality, &words.qualityGiven,
         app.add_option("--quality", words.quality)},
        {"--jobs", &words.jobs, &words.jobsGiven, app.add_option("-j,--jobs", words.jobs)},
        {"--shard", &words.shard, &words.shardGiven, app.add_option("--shard", words.shard)},
        {"--max-pixels", &words.maxPixels, &words.maxPixelsGiven,
         app.add_option("--max-pixels", words.maxPixels)},
    };

    // CLI11 would take the next word as the value of "--input=". After "--" every word is a name.
    for (const std::string_view arg : args) {
        if (arg == "--") break;
        if (arg.starts_with("--") && arg.ends_with("=")) {
            result.error = std::string(arg.substr(0, arg.size() - 1)) + " needs a value";
            return result;
        }
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 eats from the back
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        result.error = reworded(error);
        return result;
    }
    if (result.help || result.version) return result;
    for (const std::string& extra : app.remaining()) {
        if (extra.starts_with("-") && extra != "--") {  // CLI11 keeps the "--" it honoured
            result.error = "unknown option " + extra.substr(0, extra.find('='));
            return result;
        }
    }
    const auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (const auto& option : valued) {
        const bool given = option.option->count() > 0;
        if (given && option.value->empty())
            return fail(std::string(option.name) + " needs a value");
        if (option.given != nullptr) *option.given = given;
    }
    if (std::string error = sortWords(app, input, words, result); !error.empty())
        return fail(std::move(error));
    if (std::string error = readNumbers(words, result); !error.empty())
        return fail(std::move(error));
    if (!result.output.empty() && result.output != kStandardStream && !words.formatGiven) {
        if (const auto named = formatOfName(result.output)) result.format = *named;
    }
    if (std::string error = checkTogether(result, words.formatGiven); !error.empty())
        return fail(std::move(error));
    return result;
}

PlaceBelow outputPlace(const Arguments& arguments, const std::string& input) {
    if (!arguments.parents && arguments.base.empty())
        return {outputPathIn(arguments.outputDir, input, arguments.format), {}};
    return outputPathBelow(arguments.outputDir, arguments.base, input, arguments.format);
}

std::vector<std::string> outputPaths(const Arguments& arguments) {
    if (!arguments.output.empty()) return {arguments.output};
    std::vector<std::string> paths;
    for (const std::string& input : arguments.inputs)
        paths.push_back(outputPlace(arguments, input).path);
    return paths;
}

}  // namespace imageproc::cli
