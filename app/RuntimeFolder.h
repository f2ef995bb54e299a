#pragma once

#include <string>

namespace imageproc::app {

// Qt keeps the session's runtime files in XDG_RUNTIME_DIR, which must be a folder of this user's
// with mode 0700; where it is not set or not such a folder (as under `su` or `sudo`, or as root
// from a plain shell), Qt falls back to a folder of its own choosing and prints a warning at
// every start. The program then gives Qt a folder of its own first: a fresh one in TMPDIR (or
// /tmp), TMPDIR/imageproc-runtime-UID-XXXXXX, made with mode 0700 and locked for as long as the
// program runs. A usable XDG_RUNTIME_DIR is left alone, and one that is not usable as it is (a
// link, another user's, or a mode other than 0700) is never changed into one.
//
// What the program made goes with it: at the end of main, at File, Exit (process::endProgram)
// and at SIGTERM, SIGINT and SIGHUP (unless they were ignored at start). What a start that was
// killed outright left is removed by the next start: every folder of that name in TMPDIR that is
// this user's, of mode 0700, and not locked by the live program that made it.
//
// Called once, before Qt starts. Returns the folder now named by XDG_RUNTIME_DIR; empty when
// none could be had, in which case Qt says so itself.
std::string provideRuntimeFolder();

// Removes the folder provideRuntimeFolder made, with whatever was put in it; does nothing where
// it made none or it was removed already. Safe in a signal handler.
void removeRuntimeFolder() noexcept;

}  // namespace imageproc::app
