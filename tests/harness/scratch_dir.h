// A directory of a test's own for the simulator to work in, removed at the end whatever its
// permissions, and the identity of a file in it: what a rewrite changes even with the same bytes.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        char pattern[] = "/tmp/coffee-fault-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    void Write(const std::string& name, const std::string& text) const {
        std::FILE* file = std::fopen((path / name).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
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
