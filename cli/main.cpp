#include <QCoreApplication>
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

    QCoreApplication app(argc, argv);  // for the picture format plug-ins
    const std::vector<std::string> outputs = imageproc::cli::outputPaths(arguments);
    int status = 0;
    for (std::size_t i = 0; i < arguments.inputs.size(); ++i) {
        if (imageproc::cli::runSession(arguments.inputs[i], outputs[i], arguments.steps,
                                       std::cerr) != 0) {
            status = 1;
        }
    }
    return status;
}
