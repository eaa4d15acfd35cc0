#include "state/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// Creates the temporary file exclusively and never through a link; 0666 lets the umask decide
// the permissions, as for any file the program creates. A leftover of the same name (a
// process ended mid-write) is removed and the creation tried once more.
int CreateFresh(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        unlink(path.c_str());
    }
    return -1;
}

// Writes every byte, going on after a partial write; false when the disk refuses more.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The complete temporary file, on the disk before it is renamed; removed again on a failure.
bool WriteTemporary(const std::string& path, const std::string& bytes) {
    int fd = CreateFresh(path);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(path.c_str());
    return ok;
}

}  // namespace

std::string TemporaryFileName(const char* name) { return std::string(".") + name + ".tmp"; }

bool ReplaceFiles(std::span<const FileImage> files) {
    std::vector<std::string> temporaries;
    for (const FileImage& file : files) {
        std::string path = TemporaryFileName(file.name);
        if (!WriteTemporary(path, file.content)) {
            for (const std::string& done : temporaries) unlink(done.c_str());
            return false;
        }
        temporaries.push_back(std::move(path));
    }
    // A rename that fails stops the group: the files after it keep their old content too,
    // rather than a later file of the group moving on without an earlier one.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (rename(temporaries[i].c_str(), files[i].name) != 0) {
            for (std::size_t j = i; j < files.size(); ++j) unlink(temporaries[j].c_str());
            return false;
        }
    }
    return true;
}

bool FileOpensForReading(const char* name) {
    std::FILE* file = std::fopen(name, "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}
