// Standard input that is not a terminal, with standard output on one: keys piped in are read
// as they come, with no terminal settings applied, and once the pipe ends the machine goes on
// ticking, a run under way included, until a signal ends it.
#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "bench_test.h"
#include "console/rows.h"
#include "dialog_steps.h"
#include "layout_check.h"
#include "state/state_files.h"

namespace {

using namespace bench;

TEST_F(BenchTest, KeysPipedInRunACleaningAndTheTicksGoOnAfterThePipeEnds) {
    Options options;
    options.stdinPipe = true;
    options.files[kIngredientFile] = "1000 100 0";
    auto& b = Launch(options);
    WaitForFirstPanel(b);
    const termios before = b.CurrentSettings();
    b.Send("c");
    ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "청소중")) << "no cleaning";
    b.CloseInput();
    ASSERT_TRUE(b.WaitForRowContaining(kStateRow, "대기중", 20)) << "the cleaning ends";
    EXPECT_EQ(b.Row(kWaterRow), WaterRow(500));
    ASSERT_TRUE(b.WaitForTicks(3)) << "no ticks after the pipe ended";
    EXPECT_TRUE(WaitForLayout(b)) << LayoutDifference(b);
    EXPECT_EQ(b.CurrentSettings().c_lflag, before.c_lflag) << "the terminal's settings changed";
    EXPECT_TRUE(b.Running());

    b.Kill(SIGINT);  // as Ctrl-C at the terminal
    const std::optional<int> status = b.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT);
}

}  // namespace
