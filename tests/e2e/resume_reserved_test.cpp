// A reservation that fired over a pending front-panel request, in a process that then ended:
// restarted in the reservation's minute, the reserved run resumes as itself, draws exactly its
// own total, and the reservation does not fire a second time in that minute.
#include <ostream>
#include <string>

#include "bench_test.h"
#include "frame_log.h"
#include "state/state_files.h"

namespace {

using bench::Frame;
using bench::FrameLog;

struct LeftFiles {
    const char* name;
    const char* buttonFile;
    const char* ingredientFile;
    const char* backUpFile;
    int steps;                // ticks of the run left to go
    const char* levelsAfter;  // the ingredient file once it has ended
};

void PrintTo(const LeftFiles& files, std::ostream* out) { *out << files.name; }

// The files a process leaves when it ends right after the first step of the reserved run:
// the reservation took the button file's mode from the front-panel request it fired over, so
// the mode names the reserved run (3 the extraction, 4 the cleaning) beside its progress.
const LeftFiles kLeftFiles[] = {
    {"reservedCold100OverHot300", "3 0 300 -1 -1 10 0 1 100", "1000 98 0", "1 0 1 0 0 1000 100", 13,
     "900 90 2"},
    // 500 ml would be enough for a second cleaning, were the reservation to fire again.
    {"reservedCleaningOverC", "4 0 200 10 0 -1 -1 -1 -1", "950 0 0", "0 0 0 0 1 1000 0", 9,
     "500 0 0"},
};

class ResumeReservedTest : public bench::BenchTest,
                           public ::testing::WithParamInterface<LeftFiles> {};

TEST_P(ResumeReservedTest, TheRunResumesAsItselfAndItsReservationDoesNotFireAgain) {
    const LeftFiles& left = GetParam();
    bench::Options options;
    options.fakeStart = "2026-12-18 10:00:00";
    options.files = {{kButtonFile, left.buttonFile},
                     {kIngredientFile, left.ingredientFile},
                     {kBackUpFile, left.backUpFile}};
    auto& b = Launch(options);
    FrameLog log(b);
    ASSERT_TRUE(log.WaitForSize(static_cast<std::size_t>(left.steps)));
    // The run goes on where it was, without heating, until its last step.
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(left.steps); ++i) {
        EXPECT_NE(log[i].Value(17), "대기중") << log[i].Time();
        EXPECT_NE(log[i].Value(17), "가열중") << log[i].Time();
    }
    EXPECT_EQ(log[static_cast<std::size_t>(left.steps - 1)].Value(17), "대기중");
    EXPECT_EQ(b.ReadFile(kIngredientFile), left.levelsAfter);

    // The rest of the minute: no second run, no warning.
    const long next = log.WaitForFrame(
        static_cast<std::size_t>(left.steps), [](const Frame& f) { return f.Time() >= "10:01:00"; },
        30);
    ASSERT_GE(next, 0);
    for (std::size_t i = static_cast<std::size_t>(left.steps); i <= static_cast<std::size_t>(next);
         ++i) {
        EXPECT_EQ(log[i].Value(17), "대기중") << log[i].Time();
    }
    EXPECT_EQ(b.ReadFile(kIngredientFile), left.levelsAfter);
    EXPECT_TRUE(b.Bells().empty());
}

INSTANTIATE_TEST_SUITE_P(LeftFiles, ResumeReservedTest, ::testing::ValuesIn(kLeftFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
