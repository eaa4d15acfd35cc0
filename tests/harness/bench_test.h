// A test fixture for end-to-end tests: every bench it starts prints its 33x50 screen when the
// test fails, so the fault is visible at once; and the names of table-driven instances.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/rows.h"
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
    std::string last = b.Row(kClockRow);
    int seen = 0;
    bool holds = false;
    b.WaitFor([&] {
        if ((holds = condition())) return true;
        if (b.Row(kClockRow) != last) {
            last = b.Row(kClockRow);
            ++seen;
        }
        return seen > ticks;
    });
    return holds;
}

// The start of each row of a TEST_P table: its name, which names the instance (see RowName)
// and is what a failure prints for the row.
struct NamedRow {
    const char* name;
};
inline std::ostream& operator<<(std::ostream& out, const NamedRow& row) { return out << row.name; }

// Names each instance of a TEST_P after the name of its row, in CamelCase as test names must
// be: "end of input at the amount" becomes EndOfInputAtTheAmount.
struct RowName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name;
        bool wordStart = true;
        for (const char c : std::string_view(info.param.name)) {
            if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                wordStart = true;
                continue;
            }
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            wordStart = false;
        }
        return name;
    }
};

}  // namespace bench
