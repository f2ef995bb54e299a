#include "cli/BatchStart.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ostream>

#include "cli/Interrupt.h"
#include "cli/Report.h"
#include "cli/StandardInput.h"

namespace imageproc::cli {

std::string listNameOf(const Arguments& arguments) {
    return arguments.inputsFrom == kStandardStream ? std::string(kStandardInputName)
                                                   : arguments.inputsFrom;
}

std::optional<std::size_t> shardTotal(const Arguments& arguments,
                                      std::optional<std::size_t> total) {
    if (!total) return total;
    const auto k = static_cast<std::size_t>(arguments.shardIndex);
    const auto n = static_cast<std::size_t>(arguments.shardCount);
    return *total > k ? (*total - k + n - 1) / n : 0;
}

BatchStart startBatch(const Arguments& arguments, std::ostream& messages) {
    BatchStart start;
    // Opened without waiting: a FIFO's writer is waited for in the reads, which a stop ends.
    if (arguments.inputsFrom == kStandardStream) {
        start.listFd = STDIN_FILENO;
    } else if (!arguments.inputsFrom.empty()) {
        start.list = openToRead(arguments.inputsFrom, Readable::Anything);
        if (!start.list.fd.valid()) {
            messages << problemLine(listNameOf(arguments), std::strerror(start.list.error));
            start.status = 1;
            return start;
        }
        start.listFd = start.list.fd.get();
    }
    // The list's file is read to the end of the batch.
    if (start.listFd >= 0) start.listIdentity = FileIdentity::openOn(start.listFd);
    if (std::find(arguments.inputs.begin(), arguments.inputs.end(), kStandardStream) !=
        arguments.inputs.end()) {
        const StandardInputPicture picture = readStandardInputPicture();
        if (interrupted()) {
            start.status = interruptedStatus();
            return start;
        }
        if (picture.path.empty()) {
            messages << problemLine(kStandardInputName, picture.error);
            start.status = 1;
            return start;
        }
        start.standardInput = picture.path;
    }
    if (!arguments.outputDir.empty()) {
        if (const std::string why = madeFolder(arguments.outputDir); !why.empty()) {
            messages << problemLine(arguments.outputDir, why);
            start.status = 1;
        }
    }
    return start;
}

}  // namespace imageproc::cli
