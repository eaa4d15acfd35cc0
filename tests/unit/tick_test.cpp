// The tick the program runs: the files looked at, the step, its plan's files written, and the
// panels of the records after the step drawn in one frame, with the bells last.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/clock.h"
#include "control/step.h"
#include "control/tick.h"
#include "state/state_files.h"

#include "scratch_cwd.h"

namespace {

class RunTickTest : public InScratchDirectory {
protected:
    // The frame and bells a tick writes to standard output.
    static std::string TickOutput(Machine& m) {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        TickBuffers kept;
        RunTick(m, kept);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(RunTickTest, TheFirstTickResumesTheSavedRunAndDrawsItsFirstStep) {
    Write(kButtonFile, "2 0 200 -1 -1 -1 -1 -1 -1");
    Write(kIngredientFile, "800 50 0");
    Write(kBackUpFile, "0 0 0 0 1 1000 0");
    Machine m;
    m.tickMark = ClockNow().tv_sec;
    const std::tm tickTime = LocalTime(m.tickMark);
    const std::string output = TickOutput(m);
    EXPECT_EQ(m.ingredients.water, 750);
    EXPECT_EQ(m.firstTick, 0);
    EXPECT_EQ(output, TickFrame(tickTime, m, kWarningNone));
    EXPECT_NE(output.find("750/1000ml"), std::string::npos) << "the panel of the step's levels";
    EXPECT_EQ(Read(kIngredientFile), "750 50 0");
    EXPECT_EQ(Read(kBackUpFile), "0 0 0 0 1 1000 0");
    EXPECT_EQ(Read(kButtonFile), "2 0 200 -1 -1 -1 -1 -1 -1");
}

TEST_F(RunTickTest, ARefusedRequestDrawsItsWarningAndRingsAfterThePanels) {
    Write(kButtonFile, "0 0 200 -1 -1 -1 -1 -1 -1");
    Write(kIngredientFile, "100 50 0");
    Write(kBackUpFile, "0 0 0 0 0 0 0");
    Machine m;
    m.firstTick = 0;
    m.ingredients = {100, 50, 0};
    m.button.mode = kModeClean;  // C typed since the last tick
    const std::tm tickTime = LocalTime(m.tickMark);
    const std::string output = TickOutput(m);
    EXPECT_EQ(output, TickFrame(tickTime, m, kWarningWater) + "\a");
    EXPECT_EQ(m.screen.warningCode, kWarningWater) << "kept for a redraw";
    EXPECT_EQ(Read(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1") << "the request was dropped";
}

}  // namespace
