#include "cli/Interrupt.h"

#include <pthread.h>

#include <atomic>

namespace imageproc::cli {

namespace {

std::atomic<bool> interruptSeen{false};

extern "C" void noteInterrupt(int /*signal*/) {
    interruptSeen.store(true);
}

}  // namespace

void catchInterrupt() {
    // A shell that starts a program in the background without job control has it ignore
    // SIGINT; so does nohup. Keep it so.
    struct sigaction before {};
    if (sigaction(SIGINT, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
    sigaction(SIGINT, &action, nullptr);
}

bool interrupted() {
    return interruptSeen.load();
}

InterruptBlocked::InterruptBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

InterruptBlocked::~InterruptBlocked() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace imageproc::cli
