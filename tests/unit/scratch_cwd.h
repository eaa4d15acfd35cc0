// A test run inside a fresh directory of its own, made the working directory for its length,
// where the state files land; with helpers to read and write a file's exact bytes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_dir.h"

class InScratchDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = bench::NewScratchDir("coffee-unit");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    static std::string Read(const char* name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const char* name, const std::string& text) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
    }

    std::filesystem::path dir_, previous_;
};
