// A run cut short by SIGKILL at any moment, again and again, resumes on every restart in the
// same directory and ends having drawn exactly its total from its start levels.
#include <ostream>
#include <random>
#include <string>

#include "bench_test.h"
#include "state/state_files.h"

namespace {

struct RunKind {
    const char* name;
    const char* buttonFile;
    const char* ingredientFile;
    const char* startKey;
    const char* levelsAfter;  // the ingredient file once the run has ended
    const char* sizeAfterV;   // row 18 once V has been taken after the run
};

const RunKind kKinds[] = {
    {"hot200", "0 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "E", "800 90 2", "300ml"},
    {"cold100", "0 1 100 -1 -1 -1 -1 -1 -1", "500 15 0", "E", "400 5 2", "200ml"},
    {"cleaning", "0 0 200 -1 -1 -1 -1 -1 -1", "800 0 0", "C", "300 0 0", "300ml"},
};

void PrintTo(const RunKind& kind, std::ostream* out) { *out << kind.name; }

class ResumeCrashTest : public bench::BenchTest, public ::testing::WithParamInterface<RunKind> {};

bool Waiting(bench::TerminalBench& b) {
    return b.Row(17) == "            현재 상태 대기중" &&
           b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0) == 0;
}

TEST_P(ResumeCrashTest, KilledRunsResumeAndDrawExactlyTheirTotal) {
    const RunKind& kind = GetParam();
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::printf("%s: seed %u\n", kind.name, seed);
    constexpr int kRuns = 17;
    int kills = 0;
    for (int run = 0; run < kRuns; ++run) {
        bench::Options options;
        options.speed = 40;
        options.files = {{kButtonFile, kind.buttonFile}, {kIngredientFile, kind.ingredientFile}};
        auto& b = Launch(options);
        ASSERT_TRUE(b.WaitForRow(17, "            현재 상태 대기중"))
            << kind.name << " run " << run;
        b.Send(kind.startKey);
        ASSERT_TRUE(b.WaitFor([&] { return b.Row(17).find("대기중") == std::string::npos; }))
            << "the run did not start";

        // Kill it at random moments of its run, restarting it in the same directory each time.
        const int killsThisRun = 4 + static_cast<int>(random() % 3);
        for (int k = 0; k < killsThisRun; ++k) {
            b.Pump(std::uniform_real_distribution<double>(0.0, 0.5)(random));
            b.KillAndReap();
            ++kills;
            b.Start();
        }
        ASSERT_TRUE(b.WaitFor([&] { return Waiting(b); }, 20))
            << kind.name << " run " << run << " after " << killsThisRun << " kills (seed " << seed
            << ")\nfiles: " << b.ReadFile(kButtonFile) << " / " << b.ReadFile(kIngredientFile)
            << " / " << b.ReadFile(kBackUpFile);
        EXPECT_EQ(b.ReadFile(kIngredientFile), kind.levelsAfter)
            << kind.name << " run " << run << " (seed " << seed << ")";

        // The machine takes keys again.
        b.Send("V");
        EXPECT_TRUE(b.WaitForRow(18, std::string("            선택 농도 ") + kind.sizeAfterV));
        b.Send("q");
        EXPECT_TRUE(b.WaitForExit().has_value());
        if (HasFailure()) return;
    }
    std::printf("%s: %d kills over %d runs checked\n", kind.name, kills, kRuns);
}

INSTANTIATE_TEST_SUITE_P(Runs, ResumeCrashTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
