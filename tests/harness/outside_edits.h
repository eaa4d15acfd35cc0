// The ways another program changes a state file under the machine: a new file renamed over the
// name, a link remade over a link, bytes written into the file with its times put back. Each
// is a change a kept descriptor alone would miss or see only through the watch.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scratch_dir.h"

namespace bench {

// The file at `path` made to hold exactly `bytes`.
inline void Put(const std::filesystem::path& path, const std::string& bytes) {
    ASSERT_TRUE(WriteBytes(path, bytes)) << path;
}

// A new file renamed over the name, as an editor or another program saves.
inline void RenameOver(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path fresh = path.parent_path() / ".fresh";
    Put(fresh, bytes);
    std::filesystem::rename(fresh, path);
}

// A link made at another name and renamed over this one, as `ln -sfn` does.
inline void RelinkOver(const std::filesystem::path& link, const std::filesystem::path& to) {
    const std::filesystem::path fresh = link.parent_path() / ".fresh-link";
    std::filesystem::create_symlink(to, fresh);
    std::filesystem::rename(fresh, link);
}

// The same number of bytes written into the file, its times put back as they were.
inline void WriteInPlaceKeepingTimes(const std::filesystem::path& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace bench
