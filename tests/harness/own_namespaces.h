// For a child that has just made namespaces of its own: in a user namespace, the same uid and
// gid inside as outside (an ordinary user may map only its own); in a mount namespace, mounts
// that stay there, seen by no other namespace.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace bench {

namespace detail {

inline bool WriteWhole(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && whole;
}

}  // namespace detail

// Maps `uid` and `gid`, the ids the child had before its user namespace, to themselves. "" when
// done, else the step that failed, with errno saying why.
inline std::string MapOwnIds(uid_t uid, gid_t gid) {
    const std::string uids = std::to_string(uid) + " " + std::to_string(uid) + " 1";
    const std::string gids = std::to_string(gid) + " " + std::to_string(gid) + " 1";
    if (!detail::WriteWhole("/proc/self/setgroups", "deny")) return "setgroups";
    if (!detail::WriteWhole("/proc/self/uid_map", uids)) return "uid_map";
    if (!detail::WriteWhole("/proc/self/gid_map", gids)) return "gid_map";
    return "";
}

// Keeps every mount made from now on in this mount namespace. "" when done, else the step.
inline std::string KeepMountsHere() {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "mount private";
    return "";
}

}  // namespace bench
