#pragma once

namespace imageproc::cli {

// How one input of the batch ended. The progress line and the summary count them as saved,
// skipped, refused (the input) and failed (the output).
enum class Ending {
    Saved,         // the output was written
    AlreadyThere,  // --skip-existing found the output and left it: "skipped"
    InputRefused,  // the picture could not be read or used, or a list line names none
    OutputFailed,  // read, but its output could not be made or written
    DiskFull,      // its output failed as its folder's disk is full: no more are tried there
    NotTriedFull,  // not tried, as an earlier output found the disk full: counted failed
    NotStarted,    // interrupted before it started: not counted
};

}  // namespace imageproc::cli
