#pragma once

#include <signal.h>

namespace imageproc::cli {

// Ctrl-C: the handler only notes it, and a read waiting for input returns, so that the batch
// stops handing out pictures, lets those being saved finish whole, and exits with 130.
void catchInterrupt();
bool interrupted();

inline constexpr int kInterruptedStatus = 128 + SIGINT;

// Keeps SIGINT from the calling thread while it lives, so that the threads it starts never take
// the signal: it reaches the thread that waits on the input list.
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
