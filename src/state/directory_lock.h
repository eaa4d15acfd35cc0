// One program per working directory: the state files have a single writer, so two programs
// started in the same directory cannot mix their records in the files.
#pragma once

enum class DirectoryLock {
    Taken,          // held by this process until it ends
    HeldElsewhere,  // another process holds it
    Impossible,     // the directory cannot be opened to hold it (errno says why)
};

// Takes an advisory lock on the working directory itself, held until the process ends. A
// directory that cannot be opened for the lock (one its user may enter and write but not
// list) is never used unlocked: the caller refuses to run there.
DirectoryLock LockWorkingDirectory();
