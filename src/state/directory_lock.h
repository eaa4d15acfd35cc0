// One program per set of state files: the state files have a single writer, so two programs
// started in the same directory, or in directories whose state files are links into the same
// directory, cannot mix their records in the files.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class DirectoryLock {
    Taken,          // held by this process until it ends
    HeldElsewhere,  // another process holds it
    Impossible,     // the directory cannot be opened to hold it (errno says why)
};

// The locks this process holds on the directories that links among the state files lead into,
// by the directories' identities: each is taken once, and held while this record or a copy of
// it lives (for the program, until it ends). Their descriptors, and the working directory's,
// also serve the syncs of renames made into those directories.
struct LinkedLocks {
    std::vector<std::pair<dev_t, ino_t>> held;
    std::shared_ptr<std::vector<int>> descriptors;  // in the order of `held`
    int workingDirectory = -1;  // the working directory's lock, held until the process ends
};

// Takes an advisory lock on the working directory itself, held until the process ends, and
// keeps its descriptor in `locks`. A directory that cannot be opened for the lock (one its user
// may enter and write but not list) is never used unlocked: the caller refuses to run there.
DirectoryLock LockWorkingDirectory(LinkedLocks& locks);

// The lock of the directory at `directory` ("." or a path ending in '/'), for the writes this
// process makes into it through a link: Taken when this process holds it, from before or now,
// or when it is the working directory, whose lock the program took at its start. With `fd`, the
// lock's descriptor of the directory when it is Taken (-1 for the working directory when the
// program took no lock there).
DirectoryLock LockDirectoryOf(const std::string& directory, LinkedLocks& locks, int* fd = nullptr);
