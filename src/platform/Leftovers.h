#pragma once

// What saves killed in the middle (kill -9, a crash, a power cut) left in a folder. Part of the
// atomic writer (platform/AtomicFile.h).
namespace imageproc::detail {

// Removes the temporary files in the folder (a descriptor of it) that this machine's saves
// name, whose lock nobody holds: the process that wrote each one is gone, since a live writer
// holds its lock for as long as the name exists. Only a regular file of the saving user's, with
// no other name, under a name the saves give (the machine's prefix and six letters or digits),
// untouched for ten minutes and with no POSIX lock on it either, is taken: not another user's
// file, not another machine's temporary files, not one a live writer holds, not a FIFO (which is
// never opened), not a file of any other name. Each folder is looked through once a process; a
// folder that cannot be read is left as it is.
void removeAbandonedTemporaries(int folder);

// Forgets which folders were looked through, so that a test sees the next save look again.
void forgetClearedFolders();

}  // namespace imageproc::detail
