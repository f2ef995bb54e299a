#include "cli/Interrupt.h"

#include <pthread.h>

#include <atomic>

#include "platform/Stop.h"

namespace imageproc::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> closedOutputEndsQuietly{false};

extern "C" void noteStopSignal(int signal) {
    stop::request(signal);
}

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

}  // namespace

void catchStopSignals() {
    stop::prepare();
    for (const int signal : kStopSignals) {
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = noteStopSignal;
        action.sa_mask = stopSignals();
        // Every wait watches the stop itself; a call the signal lands in is simply restarted.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
    // A closed pipe is seen as a write error, so that what is being saved can finish first.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    if (sigaction(SIGPIPE, &ignore, &before) == 0)
        closedOutputEndsQuietly.store(before.sa_handler != SIG_IGN);
}

bool interrupted() {
    return stop::requested() != 0;
}

int interruptedStatus() {
    return 128 + stop::requested();
}

bool endsQuietlyForClosedOutput() {
    if (!closedOutputEndsQuietly.load()) return false;
    stop::request(SIGPIPE);
    return true;
}

int leave(int status) {
    if (stop::requested() != SIGPIPE) return status;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGPIPE, &fallback, nullptr);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    raise(SIGPIPE);
    return status;  // only where SIGPIPE cannot end a process
}

InterruptBlocked::InterruptBlocked() {
    const sigset_t blocked = stopSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

InterruptBlocked::~InterruptBlocked() {
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace imageproc::cli
