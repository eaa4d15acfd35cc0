// A fresh working directory for each test of the state files' writes, and one keeper of the
// files through the whole test, as one process keeps them through its life.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "file_size_limit.h"
#include "own_device.h"
#include "scratch_dir.h"
#include "state/file_replace.h"
#include "state/kept_files.h"
#include "unprivileged.h"

namespace fs = std::filesystem;

// Each test works in a fresh directory of its own, made the working directory.
class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(dir_.path);
    }
    void TearDown() override { fs::current_path(previous_); }

    static std::string Read(const fs::path& path) { return bench::ReadBytes(path); }
    static void Write(const fs::path& path, const std::string& text) {
        ASSERT_TRUE(bench::WriteBytes(path, text)) << path;
    }
    // Two files of an ordinary user, with that user's rights taken on: A.txt ("1 1 1") with the
    // bits `aMode` and B.txt ("2 2 2"). Root passes every permission test, so it gives the
    // directory and both files to uid 65534 and takes that uid as its effective one (back with
    // seteuid(0) before it reads what the bits refuse); anyone else is bound by the bits already.
    // True when the test runs as root.
    bool TwoFilesOfAnOrdinaryUser(mode_t aMode) {
        const bool root = geteuid() == 0;
        [&] {
            if (root) {
                ASSERT_EQ(chown(dir_.path.c_str(), 65534, 65534), 0);
            }
            Write("A.txt", "1 1 1");
            Write("B.txt", "2 2 2");
            if (root) {
                ASSERT_EQ(chown("A.txt", 65534, 65534), 0);
                ASSERT_EQ(chown("B.txt", 65534, 65534), 0);
            }
            ASSERT_EQ(chmod("A.txt", aMode), 0);
            if (root) {
                ASSERT_EQ(seteuid(65534), 0);
            }
        }();
        return root;
    }
    // Every name in the working directory, so a leftover temporary file shows.
    std::vector<std::string> Names() const { return bench::Names(dir_.path); }

    bench::ScratchDir dir_{"coffee-unit"};
    bench::ScratchDir outside_{"coffee-outside"};
    fs::path previous_;
    // A tick's writes: what was read for them is forgotten once they are done.
    WriteOutcome Save(std::span<const FileImage> images) {
        const WriteOutcome outcome = WriteFiles(images, kept_);
        kept_.EndTick();
        return outcome;
    }
    WriteOutcome Save(const FileImage& image) { return Save({&image, 1}); }

    // One keeper through a whole test, as one process keeps the files through its life.
    KeptFiles kept_;
};
