// Directories of a test's own under the system's temporary directory, removed at the end
// whatever their permissions; the plain file reads, writes and listings tests make there, and
// the identity of a file: what a rewrite changes even with the same bytes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// The bytes of a file, or "" when it cannot be read.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// Replaces a file's bytes; false when it cannot be written.
inline bool WriteBytes(const std::filesystem::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool whole = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && whole;
}

// Every name in a directory, sorted, so a leftover temporary file shows.
inline std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh directory under /tmp, named after `prefix`, with the permission bits `mode`. /tmp
// rather than $TMPDIR: a child that runs as another user must be able to reach it, and /tmp is
// open to every user wherever the tests run from. Every test and the bench make theirs here.
inline std::string NewScratchDir(const std::string& prefix, mode_t mode = 0700) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a directory " + pattern);
    }
    if (chmod(pattern.c_str(), mode) != 0) throw std::runtime_error("cannot chmod " + pattern);
    return pattern;
}

// A directory of NewScratchDir's for the length of a scope, removed at its end.
struct ScratchDir {
    std::filesystem::path path;

    explicit ScratchDir(const std::string& prefix = "coffee-fault", mode_t mode = 0700)
        : path(NewScratchDir(prefix, mode)) {}
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    void Write(const std::string& name, const std::string& text) const {
        if (!WriteBytes(path / name, text)) throw std::runtime_error("cannot write " + name);
    }
    std::string Read(const std::string& name) const { return ReadBytes(path / name); }
};

// Device, inode, size, and modification and change times in nanoseconds; empty when missing.
inline std::vector<long long> FileIdentity(const std::filesystem::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_dev),
            static_cast<long long>(st.st_ino),
            static_cast<long long>(st.st_size),
            st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec};
}

}  // namespace bench
