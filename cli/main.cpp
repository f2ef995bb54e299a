#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Batch.h"

int main(int argc, char* argv[]) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const imageproc::cli::Arguments arguments = imageproc::cli::parseArguments(args);
    if (arguments.help) {
        std::cout << imageproc::cli::kUsage;
        return 0;
    }
    if (arguments.version) {
        std::cout << "imageproc-cli " IMAGEPROC_VERSION "\n";
        return 0;
    }
    if (!arguments.error.empty()) {
        std::cerr << "imageproc-cli: " << arguments.error << "\n\n" << imageproc::cli::kUsage;
        return 2;
    }

    if (!arguments.saveFilter.empty()) {
        return imageproc::cli::saveFirstFilter(arguments.saveFilter, std::cerr);
    }

    return imageproc::cli::runBatch(arguments, std::cerr);
}
