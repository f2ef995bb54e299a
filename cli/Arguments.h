#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/Imageproc.h"
#include "cli/Output.h"
#include "platform/picture/Encoders.h"

namespace imageproc::cli {

// The most pixels a picture may have unless --max-pixels says otherwise: a billion, so that the
// largest scans and panoramas people make are taken, while a file of a few bytes whose header
// announces billions of pixels is refused before anything is decoded.
inline constexpr std::int64_t kDefaultMaxPixels = api::kDefaultMaxPixels;

// The step of a "custom=FILE" argument: Custom Filter with the filter file FILE.
inline constexpr std::string_view kCustomStep = "custom";

// The name that stands for standard input as an input or a list, and standard output as the
// output.
inline constexpr std::string_view kStandardStream = "-";

// One command of a session, as the menu would run it: "smooth", or "custom" with its file.
struct Step {
    std::string name;
    std::string argument;
};

struct Arguments {
    std::vector<std::string> inputs;  // from the command line, in the order given
    std::string inputsFrom;           // --inputs-from: a list of inputs, one a line
    bool nullSeparated = false;       // --null: the list's names end in NUL, not a line break
    std::string output;               // with one input; "-" is standard output
    std::string outputDir;            // with any number of inputs: DIR/<input name>.<format>
    bool parents = false;  // --parents: DIR/<the input's path as given>, folders made as needed
    std::string base;      // --base: DIR/<the input's path below base>; implies parents
    OutputFormat format = OutputFormat::Bmp;    // of every output
    int quality = codecs::kDefaultJpegQuality;  // for JPEG outputs
    int jobs = 0;                               // sessions at once; 0: one per usable processor
    int shardIndex = 0;                         // --shard K/N: only positions K modulo N
    int shardCount = 1;
    bool skipExisting = false;
    bool quiet = false;    // no progress line, summary or warnings: errors only
    bool verbose = false;  // the completion messages, and the summary off a terminal
    std::int64_t maxPixels = kDefaultMaxPixels;  // --max-pixels: larger pictures refused; 0 none
    bool desktopLimit = false;  // --desktop-limit: none wider or higher than 800, as the desktop
    std::vector<Step> steps;
    std::string saveFilter;  // --save-filter: write the custom filter dialog's first state there
                             // ("-": standard output)
    bool help = false;
    bool version = false;
    std::string error;  // a usage error, or empty
};

// Reads the words after the program's name. A usage error leaves its one-line reason in error.
Arguments parseArguments(const std::vector<std::string_view>& args);

// Where an input's picture goes with --output-dir: the input's name there with the format's
// extension, or with --parents or --base its path below the folder; or why it has no place there.
PlaceBelow outputPlace(const Arguments& arguments, const std::string& input);

// Where each command-line input's picture goes: --output, or its place under --output-dir (empty
// for an input that has none).
std::vector<std::string> outputPaths(const Arguments& arguments);

// The line after a usage error.
extern const char* const kTryHelp;

}  // namespace imageproc::cli
