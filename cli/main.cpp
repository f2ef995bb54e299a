#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Batch.h"
#include "cli/Interrupt.h"
#include "imageproc/Version.h"

namespace {

int usageError(std::string_view reason) {
    std::cerr << "imageproc-cli: " << reason << '\n' << imageproc::cli::kTryHelp << '\n';
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace imageproc::cli;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const Arguments arguments = parseArguments(args);
    if (arguments.help) {
        std::cout << kUsage;
        return 0;
    }
    if (arguments.version) {
        std::cout << "imageproc-cli " << imageproc::kVersion << '\n' << imageproc::kLicenceNotice;
        return 0;
    }
    if (!arguments.error.empty()) return usageError(arguments.error);
    if (arguments.output == kStandardStream && ::isatty(STDOUT_FILENO))
        return usageError("will not write a picture to a terminal; redirect standard output");

    if (!arguments.saveFilter.empty()) return saveFirstFilter(arguments.saveFilter, std::cerr);

    catchStopSignals();
    return leave(runBatch(arguments, std::cerr, {.terminal = ::isatty(STDERR_FILENO) == 1}));
}
