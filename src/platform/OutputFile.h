#pragma once

#include <memory>
#include <string>

#include "platform/AtomicFile.h"

namespace imageproc {

// A file written as it is made, with the promise of writeFileAtomically (AtomicFile.h): the
// bytes go to a new file beside the target, which takes the target's name only at commit(); a
// failed or abandoned output leaves the old file, and no temporary file, behind. For standard
// output ("-") and a target that is a FIFO or a device, the bytes are made in an unnamed
// temporary file and copied there at commit(), so that an encoder may still write at any offset.
class OutputFile {
public:
    OutputFile();
    ~OutputFile();  // abandons the output unless it was committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Prepares the output at path ("-": standard output). On failure, the result says why.
    WriteResult open(const std::string& path);

    // The descriptor to write to, at any offset, until commit().
    int fd() const;

    // The file is whole: it takes its name (flushed first when it replaces a file, as
    // writeFileAtomically does), or is copied to standard output or the FIFO.
    WriteResult commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace imageproc
