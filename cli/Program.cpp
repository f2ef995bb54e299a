#include "cli/Program.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Batch.h"
#include "cli/Interrupt.h"
#include "cli/Report.h"
#include "cli/Usage.h"
#include "commands/Commands.h"
#include "commands/CustomFilterModel.h"
#include "filterfile/FilterFile.h"
#include "imageproc/Version.h"

namespace imageproc::cli {

namespace {

constexpr int kUsageStatus = 2;

int usageError(const std::string& reason, std::ostream& messages) {
    messages << programLine(reason) << kTryHelp << '\n';
    return kUsageStatus;
}

int run(const std::vector<std::string_view>& args, std::ostream& messages) {
    const Arguments arguments = parseArguments(args);
    if (arguments.help) {
        std::cout << kUsage << std::flush;
        return 0;
    }
    if (arguments.version) {
        std::cout << "imageproc-cli " << kVersion << '\n' << kLicenceNotice << std::flush;
        return 0;
    }
    if (!arguments.error.empty()) return usageError(arguments.error, messages);
    if (arguments.output == kStandardStream && ::isatty(STDOUT_FILENO))
        return usageError("will not write a picture to a terminal; redirect standard output",
                          messages);
    // Waiting for a picture typed on the keyboard would look like a hang.
    if (std::find(arguments.inputs.begin(), arguments.inputs.end(), kStandardStream) !=
            arguments.inputs.end() &&
        ::isatty(STDIN_FILENO))
        return usageError("will not read a picture from a terminal; redirect standard input",
                          messages);

    if (!arguments.saveFilter.empty()) return saveFirstFilter(arguments.saveFilter, messages);

    catchStopSignals();
    return leave(runBatch(arguments, messages, {.terminal = ::isatty(STDERR_FILENO) == 1}));
}

}  // namespace

int saveFirstFilter(const std::string& path, std::ostream& messages) {
    const filterfile::FilterTexts texts = CustomFilterModel::initialTexts();
    if (path == kStandardStream) {
        std::cout << filterfile::fileBytes(texts) << std::flush;
        if (std::cout) return 0;
        std::cout.clear();
        messages << problemLine(kStandardOutputName, "the filter file could not be written");
        return 1;
    }
    const WriteResult written = filterfile::saveFile(path, texts);
    if (written.written()) return 0;
    messages << problemLine(path, written.withoutName());
    return 1;
}

int runProgram(int argc, const char* const argv[], std::ostream& messages) {
    // The sessions guard their own pictures; this is for what lies around them (the arguments,
    // counting the processors, the list, the threads).
    try {
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        return run(args, messages);
    } catch (const std::bad_alloc&) {
        // The line set aside: there may be no memory to build one.
        messages << kNotEnoughMemoryLine << std::flush;
    } catch (const std::exception& failure) {
        messages << kProgram << ": " << failure.what() << std::endl;
    }
    return 1;
}

}  // namespace imageproc::cli
