// Parts of a test run as an ordinary user: when the tests run as root, a child takes uid and
// gid 65534 so that permission bits bind it as they bind anyone but root, and what it needs is
// placed where that user can reach it whatever the directories above the checkout allow.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "scratch_dir.h"

namespace bench {

inline constexpr unsigned kUnprivilegedId = 65534;

// Only root needs to give up its rights; anyone else is bound by permissions already.
inline bool NeedsUserChange() { return geteuid() == 0; }

// In a child: takes the unprivileged user's uid and gid. "" when done, else what failed.
inline std::string BecomeUnprivileged() {
    const gid_t group = kUnprivilegedId;
    if (setgroups(1, &group) != 0) return std::string("setgroups: ") + std::strerror(errno);
    if (setgid(kUnprivilegedId) != 0) return std::string("setgid: ") + std::strerror(errno);
    if (setuid(kUnprivilegedId) != 0) return std::string("setuid: ") + std::strerror(errno);
    return "";
}

// The first directory on the way to `path` (itself included, when it is one) that the
// unprivileged user may not pass through, or "" when none stops it or no user change is needed.
inline std::string UnreachableForUnprivileged(const std::filesystem::path& path) {
    if (!NeedsUserChange()) return "";
    std::filesystem::path dir;
    for (const std::filesystem::path& part : std::filesystem::absolute(path)) {
        dir /= part;
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0) return dir.string() + " (missing)";
        if (!S_ISDIR(st.st_mode)) break;
        const bool passes = st.st_uid == kUnprivilegedId   ? (st.st_mode & S_IXUSR) != 0
                            : st.st_gid == kUnprivilegedId ? (st.st_mode & S_IXGRP) != 0
                                                           : (st.st_mode & S_IXOTH) != 0;
        if (!passes) return dir.string();
    }
    return "";
}

// Throws when the unprivileged user cannot reach `path`, naming the directory in the way.
inline void RequireReachable(const std::filesystem::path& path, const std::string& what) {
    const std::string blocked = UnreachableForUnprivileged(path);
    if (!blocked.empty()) {
        throw std::runtime_error(what + " " + path.string() + " is out of reach of uid " +
                                 std::to_string(kUnprivilegedId) + ": " + blocked +
                                 " does not let it pass");
    }
}

// A copy of an executable in a fresh directory that every user may enter, for a child that
// runs as the unprivileged user; removed with the copy.
class ReachableCopy {
public:
    explicit ReachableCopy(const std::filesystem::path& original) : dir_("coffee-bin", 0755) {
        path_ = dir_.path / original.filename();
        std::filesystem::copy_file(original, path_);
        if (chmod(path_.c_str(), 0755) != 0)
            throw std::runtime_error("cannot chmod " + path_.string());
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    ScratchDir dir_;
    std::filesystem::path path_;
};

// What became of a child started by RunUnprivileged.
struct ChildResult {
    std::string failure;  // why the child could not run its part; "" when it ran
    int status = 0;       // its wait status when it ran
};

// Runs `part` in a child, as the unprivileged user when the tests run as root, and gives the
// child's wait status; `part`'s result is the child's exit code. A child that cannot become
// that user, or that cannot be started, says so in `failure`.
inline ChildResult RunUnprivileged(const std::function<int()>& part) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {std::string("pipe: ") + std::strerror(errno)};
    const pid_t pid = fork();
    if (pid < 0) {
        close(report[0]);
        close(report[1]);
        return {std::string("fork: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        close(report[0]);
        if (NeedsUserChange()) {
            const std::string failure = BecomeUnprivileged();
            if (!failure.empty()) {
                (void)!write(report[1], failure.data(), failure.size());
                _exit(125);
            }
        }
        _exit(part());
    }
    close(report[1]);
    std::string failure;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(report[0], buffer, sizeof buffer)) > 0) {
        failure.append(buffer, static_cast<std::size_t>(got));
    }
    close(report[0]);
    ChildResult result;
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    if (!failure.empty()) {
        result.failure =
            "the child could not become uid " + std::to_string(kUnprivilegedId) + ": " + failure;
    }
    return result;
}

}  // namespace bench
