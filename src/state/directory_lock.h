// One program per working directory: the state files have a single writer, so two programs
// started in the same directory cannot mix their records in the files.
#pragma once

// Takes an advisory lock on the working directory itself, held until the process ends. False
// only when another process holds it; a directory that cannot be opened for the lock is used
// without one.
bool LockWorkingDirectory();
