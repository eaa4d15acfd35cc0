// A disk whose inode table is full, for the length of a child process: a small tmpfs mounted
// over a directory in a mount namespace of the child's own (with a user namespace of its own for
// an ordinary user), so that nothing outside the child sees it, and filled until it takes no new
// file. Its existing files can still be read and written; only a new name is refused.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "own_namespaces.h"
#include "unprivileged.h"

namespace bench {

namespace detail {

inline std::string Failed(const std::string& step) { return step + ": " + std::strerror(errno); }

// In the child: a mount namespace of its own, where mounts stay, and the small disk over `dir`.
inline std::string MountSmallDisk(const std::filesystem::path& dir) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) return Failed("unshare(CLONE_NEWNS)");
    } else {
        // An ordinary user may mount a tmpfs in a user namespace of its own, as the same user.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return Failed("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
        }
        const std::string mapped = MapOwnIds(uid, gid);
        if (!mapped.empty()) return Failed(mapped);
    }
    const std::string kept = KeepMountsHere();
    if (!kept.empty()) return Failed(kept);
    if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=16") != 0) {
        return Failed("mount -t tmpfs");
    }
    return "";
}

}  // namespace detail

// Uses up the inode table of the small disk at `dir`: true once it refuses a new file.
inline bool FillInodeTable(const std::filesystem::path& dir) {
    for (int i = 0; i < 1000; ++i) {
        const std::string name = (dir / ("filler-" + std::to_string(i))).string();
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return errno == ENOSPC;
        close(fd);
    }
    return false;
}

// Runs `part` in a child that has a small disk of its own mounted over `dir`, and gives the
// child's wait status; `part`'s result is its exit code, and `part` fills the disk
// (FillInodeTable) once it has put its own files there. A child that cannot have that disk (no
// namespaces on this machine) says why in `failure`.
inline ChildResult RunOnSmallDisk(const std::filesystem::path& dir,
                                  const std::function<int()>& part) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {detail::Failed("pipe")};
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return {detail::Failed("fork")};
    }
    if (pid == 0) {
        close(report[0]);
        const std::string failure = detail::MountSmallDisk(dir);
        if (!failure.empty()) {
            (void)!write(report[1], failure.data(), failure.size());
            _exit(125);
        }
        _exit(part());
    }
    close(report[1]);
    ChildResult result;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(report[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0) result.failure.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

}  // namespace bench
