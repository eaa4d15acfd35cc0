#include "state/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// An exclusive lock on an open directory, without waiting.
bool TakeLock(int fd) {
    int taken = -1;
    do {
        taken = flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    return taken == 0;
}

void CloseAll(std::vector<int>* descriptors) {
    for (const int fd : *descriptors) close(fd);
    delete descriptors;  // NOLINT(cppcoreguidelines-owning-memory): the shared holder's deleter
}

}  // namespace

DirectoryLock LockWorkingDirectory(LinkedLocks& locks) {
    // The lock lives on the directory's open file, so no file appears beside the state files.
    // The descriptor stays open, and the lock held, until the process ends in any way; close
    // on exec keeps a child of the shell command at exit from holding it longer.
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DirectoryLock::Impossible;
    if (TakeLock(fd)) {
        locks.workingDirectory = fd;
        return DirectoryLock::Taken;
    }
    const int error = errno;
    close(fd);
    errno = error;
    return error == EWOULDBLOCK ? DirectoryLock::HeldElsewhere : DirectoryLock::Impossible;
}

DirectoryLock LockDirectoryOf(const std::string& directory, LinkedLocks& locks, int* fd) {
    struct stat here {};
    struct stat there {};
    if (stat(".", &here) != 0 || stat(directory.c_str(), &there) != 0) {
        return DirectoryLock::Impossible;
    }
    const std::pair<dev_t, ino_t> identity{there.st_dev, there.st_ino};
    // A second lock from this process would be refused by its own first: each is taken once.
    if (identity == std::pair<dev_t, ino_t>{here.st_dev, here.st_ino}) {
        if (fd != nullptr) *fd = locks.workingDirectory;
        return DirectoryLock::Taken;
    }
    const auto held = std::find(locks.held.begin(), locks.held.end(), identity);
    if (held != locks.held.end()) {
        if (fd != nullptr)
            *fd = (*locks.descriptors)[static_cast<std::size_t>(held - locks.held.begin())];
        return DirectoryLock::Taken;
    }
    const int opened = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return DirectoryLock::Impossible;
    if (!TakeLock(opened)) {
        const int error = errno;
        close(opened);
        errno = error;
        return error == EWOULDBLOCK ? DirectoryLock::HeldElsewhere : DirectoryLock::Impossible;
    }
    if (!locks.descriptors) locks.descriptors.reset(new std::vector<int>, CloseAll);
    locks.descriptors->push_back(opened);
    locks.held.push_back(identity);
    if (fd != nullptr) *fd = opened;
    return DirectoryLock::Taken;
}
