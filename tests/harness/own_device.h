// Something that is no regular file, for a test to put under a state file's name through a
// link: a node of the test's own in its scratch directory, never the system's /dev/null or
// /dev/tty. A faulty save that wrote through the link would then replace the test's node and
// leave the machine's devices as they are, whoever runs the test.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

// Makes `node` in a test's directory: a character device with the numbers of `systemDevice`
// where the test may make one (as root), otherwise a FIFO, which the machine treats the same
// way when a link leads to it. Returns the node's path, to link to.
inline std::filesystem::path MakeOwnDevice(const std::filesystem::path& node,
                                           const char* systemDevice) {
    struct stat system {};
    if (stat(systemDevice, &system) == 0 && S_ISCHR(system.st_mode) &&
        mknod(node.c_str(), S_IFCHR | 0666, system.st_rdev) == 0) {
        return node;
    }
    if (mkfifo(node.c_str(), 0666) != 0) {
        throw std::runtime_error("cannot make a device node or a FIFO at " + node.string());
    }
    return node;
}

}  // namespace bench
