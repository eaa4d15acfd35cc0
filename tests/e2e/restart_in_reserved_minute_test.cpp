// A process ended inside a reservation's minute and started again there: no file holds a
// reservation's state, so every reservation of that minute that is not the run that goes on
// fires once the restarted machine waits, and one whose run had ended before the end of the
// process runs again.
#include <sys/wait.h>

#include <csignal>
#include <string>

#include "bench_test.h"
#include "file_ops.h"
#include "frame_log.h"
#include "scratch_dir.h"
#include "state/state_files.h"
#include "state_file_bytes.h"

namespace {

using bench::Frame;
using bench::FrameLog;

class RestartInReservedMinuteTest : public bench::BenchTest {
protected:
    std::string LogPath() const { return (log_.path / "ops.log").string(); }
    bench::ScratchDir log_;
};

// Both reserved for 10:00. The tick of 10:00:00 fires the cleaning, and the process is killed
// at that tick's first rename, the button file's, before it is made: the files name no run.
// Started again at 10:00:01, the machine runs the cleaning from its second tick on, then the
// cold 100 ml extraction, both in the minute.
TEST_F(RestartInReservedMinuteTest, BothReservationsRunAfterAKillAtTheFirstRenameOfTheirMinute) {
    bench::Options options;
    options.fakeStart = "2026-12-18 09:59:57";
    options.files = {{kButtonFile, "0 0 200 10 0 10 0 1 100"},
                     {kIngredientFile, "1000 100 0"},
                     {kBackUpFile, bench::kNoRun}};
    bench::WatchFileOps(options, LogPath());
    options.environment["COFFEE_SHIM_KILL_AT_RENAME"] = "1";
    auto& b = Launch(options);
    const auto killed = b.WaitForExit();
    ASSERT_TRUE(killed.has_value()) << "never killed";
    ASSERT_TRUE(WIFSIGNALED(*killed) && WTERMSIG(*killed) == SIGKILL) << *killed;
    ASSERT_EQ(bench::FileOps(LogPath()).back(), std::string("killed before rename ") + kButtonFile);
    ASSERT_EQ(b.ReadFile(kButtonFile), "0 0 200 10 0 10 0 1 100");
    ASSERT_EQ(b.ReadFile(kIngredientFile), "1000 100 0");

    b.SetEnvironment("COFFEE_SHIM_KILL_AT_RENAME", "");
    b.SetEnvironment("FAKETIME", "@2026-12-18 10:00:01 x10");
    FrameLog log(b);
    b.Start();
    const long cleaning = log.WaitForFrame(0, [](const Frame& f) { return Shows(f, "청소중"); });
    ASSERT_EQ(cleaning, 1) << "the cleaning fires at the second tick";
    const long extraction = log.WaitForFrame(static_cast<std::size_t>(cleaning),
                                             [](const Frame& f) { return Shows(f, "분쇄중"); });
    ASSERT_GE(extraction, 0) << "the extraction reservation never ran";
    EXPECT_LT(log[static_cast<std::size_t>(extraction)].Time(), "10:01:00");
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kIngredientFile) == "400 90 2"; }, 20))
        << b.ReadFile(kIngredientFile);
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kButtonFile)[0] == '0'; }));
    EXPECT_TRUE(b.Bells().empty());
}

// The cleaning reserved for 10:00 has run and ended when the process is killed, still in its
// minute. Started again at 10:00:30, the machine knows nothing of that run: the reservation
// fires at its second tick and the cleaning runs again.
TEST_F(RestartInReservedMinuteTest, AReservationWhoseRunHadEndedRunsAgainWhenRestartedInItsMinute) {
    bench::Options options;
    options.fakeStart = "2026-12-18 09:59:58";
    options.speed = 10;
    options.files = {{kButtonFile, "0 0 200 10 0 -1 -1 -1 -1"}, {kIngredientFile, "1000 0 0"}};
    auto& b = Launch(options);
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kIngredientFile) == "500 0 0"; }, 20));
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kBackUpFile).rfind("0 0 0 0 0 ", 0) == 0; }));
    ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "대기중"));
    b.KillAndReap();

    b.SetEnvironment("FAKETIME", "@2026-12-18 10:00:30 x10");
    FrameLog log(b);
    b.Start();
    const long again = log.WaitForFrame(0, [](const Frame& f) { return Shows(f, "청소중"); });
    ASSERT_EQ(again, 1) << "the cleaning fires again at the second tick";
    EXPECT_LT(log[1].Time(), "10:01:00");
    ASSERT_TRUE(b.WaitFor([&] { return b.ReadFile(kIngredientFile) == "0 0 0"; }, 20))
        << b.ReadFile(kIngredientFile);
}

}  // namespace
