#pragma once

#include <signal.h>

namespace imageproc::cli {

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, a scheduler's cancel or pre-emption, a closed terminal):
// the handler only asks the process to stop (platform/Stop.h), which ends every wait on a FIFO
// or a pipe at once. The batch then hands out no more pictures, lets those being saved finish
// whole, and exits with 128 + the signal's number. A signal that the process was started with
// ignored (nohup, a background job without job control) stays ignored.
void catchStopSignals();
bool interrupted();

// 128 + the number of the signal that stopped the batch: 130, 143 or 129.
int interruptedStatus();

// Standard output's reader has gone. Where SIGPIPE was left to its default when the program
// started, the program ends as the tools of a pipeline do, silently and killed by SIGPIPE, once
// what is being saved is whole: true, and the batch stops as for a signal. Where it was started
// with SIGPIPE ignored, false: the write error is reported, as those tools report it then.
bool endsQuietlyForClosedOutput();

// The end of main: a batch stopped by a closed standard output ends as SIGPIPE would end it;
// otherwise status is returned.
int leave(int status);

// Keeps the stop signals from the calling thread while it lives, so that the threads it starts
// never take them: they reach the main thread, and the library code on the others never sees
// an interrupted call.
class InterruptBlocked {
public:
    InterruptBlocked();
    ~InterruptBlocked();
    InterruptBlocked(const InterruptBlocked&) = delete;
    InterruptBlocked& operator=(const InterruptBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace imageproc::cli
