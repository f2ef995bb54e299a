#pragma once

#include <string>

namespace imageproc::app {

// Qt keeps the session's runtime files in XDG_RUNTIME_DIR, which must be a folder of this user's
// with mode 0700; where it is not set or not such a folder (as under `su` or `sudo`, or as root
// from a plain shell), Qt falls back to a folder of its own choosing and prints a warning at
// every start. The program then gives Qt a folder of its own first: TMPDIR (or /tmp)
// /imageproc-runtime-UID, made with mode 0700 and taken again at later starts, or a fresh one
// beside it when that name is held by someone else. A usable XDG_RUNTIME_DIR is left alone.
// Returns the folder now named by XDG_RUNTIME_DIR; empty when none could be had, in which case
// Qt says so itself.
std::string provideRuntimeFolder();

}  // namespace imageproc::app
