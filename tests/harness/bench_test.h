// A test fixture for end-to-end tests: every bench it starts prints its 33x50 screen when the
// test fails, so the fault is visible at once.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "terminal_bench.h"

namespace bench {

class BenchTest : public ::testing::Test {
protected:
    // Starts the simulator with these options; the bench lives until the end of the test.
    TerminalBench& Launch(Options options = {}) {
        benches_.push_back(std::make_unique<TerminalBench>(std::move(options)));
        return *benches_.back();
    }

    void TearDown() override {
        if (!HasFailure()) return;
        for (const auto& bench : benches_) {
            std::fprintf(stderr, "screen at the end of the test:%s", bench->Dump().c_str());
        }
    }

private:
    std::vector<std::unique_ptr<TerminalBench>> benches_;
};

// Waits until the condition holds, failing once more than the given number of ticks passed.
inline bool WithinTicks(TerminalBench& b, int ticks, const std::function<bool()>& condition) {
    std::string last = b.Row(16);
    int seen = 0;
    bool holds = false;
    b.WaitFor([&] {
        if ((holds = condition())) return true;
        if (b.Row(16) != last) {
            last = b.Row(16);
            ++seen;
        }
        return seen > ticks;
    });
    return holds;
}

}  // namespace bench
