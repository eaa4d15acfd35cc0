#include "state/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

DirectoryLock LockWorkingDirectory() {
    // The lock lives on the directory's open file, so no file appears beside the state files.
    // The descriptor stays open, and the lock held, until the process ends in any way; close
    // on exec keeps a child of the shell command at exit from holding it longer.
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return DirectoryLock::Impossible;
    int taken = -1;
    do {
        taken = flock(fd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken == 0) return DirectoryLock::Taken;
    const int error = errno;
    close(fd);
    errno = error;
    return error == EWOULDBLOCK ? DirectoryLock::HeldElsewhere : DirectoryLock::Impossible;
}
