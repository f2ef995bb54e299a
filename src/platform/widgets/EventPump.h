#pragma once

// The desktop program's event pump, over Qt's event loop.

namespace imageproc {

// Handles the pending window messages and user commands, running their handlers to their end.
void DoEvents();

// The event pump of a loop that runs it after every row. It handles the pending messages as
// DoEvents does, but at most once a millisecond: a filter run has a row ready every microsecond
// or two, each pass costs a system call, and a pass per row would cost more than the run
// itself. A command the user chooses meanwhile waits a millisecond at most, and still runs
// inside the interrupted loop's pump.
class PacedEventPump {
public:
    void run();

private:
    double lastPass_ = -1.0;
};

}  // namespace imageproc
