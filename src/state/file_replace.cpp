#include "state/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// One fixed temporary name per target: a leftover from a process that died mid-write is not
// a state file (its name differs) and is removed by the next write.
std::string TemporaryName(const char* name) { return std::string(".") + name + ".tmp"; }

int CreateFresh(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        unlink(path.c_str());
    }
    return -1;
}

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

bool WriteTemporary(const std::string& path, const std::string& bytes) {
    int fd = CreateFresh(path);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(path.c_str());
    return ok;
}

}  // namespace

bool ReplaceFiles(std::span<const FileImage> files) {
    std::vector<std::string> temporaries;
    for (const FileImage& file : files) {
        std::string path = TemporaryName(file.name);
        if (!WriteTemporary(path, file.content)) {
            for (const std::string& done : temporaries) unlink(done.c_str());
            return false;
        }
        temporaries.push_back(std::move(path));
    }
    bool ok = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (rename(temporaries[i].c_str(), files[i].name) != 0) {
            unlink(temporaries[i].c_str());
            ok = false;
        }
    }
    return ok;
}

bool FileOpensForReading(const char* name) {
    std::FILE* file = std::fopen(name, "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

bool ReadWholeFile(const char* name, std::string& content) {
    std::FILE* file = std::fopen(name, "r");
    if (file == nullptr) return false;
    content.clear();
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    std::fclose(file);
    return true;
}
