#pragma once

// A stop the whole process is asked for: a signal that ends the batch, or an output whose reader
// has gone. Every wait of the descriptor helper (for a FIFO's writer, a pipe's data, room in a
// pipe nobody reads) returns once a stop is asked for, whichever thread waits.
namespace imageproc::stop {

// Makes the wake-up the waits watch. Call it once, before any signal handler may ask for a stop;
// without it a stop is still noted, but only waits that begin afterwards see it.
void prepare();

// Notes the reason (a signal number) unless one was noted before, and wakes every wait. Safe in
// a signal handler.
void request(int reason) noexcept;

// The reason first given, or 0 while no stop was asked for.
int requested() noexcept;

// The descriptor that is readable once a stop was asked for; -1 before prepare().
int wakeDescriptor() noexcept;

namespace detail {
// Forgets a stop, for tests that ask for one and go on.
void forget();
}  // namespace detail

}  // namespace imageproc::stop
