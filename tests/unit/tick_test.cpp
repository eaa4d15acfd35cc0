// The tick the program runs: the files looked at, the step, its plan's files written, and the
// panels of the records after the step drawn in one frame, with the bells last.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/clock.h"
#include "control/machine.h"
#include "control/redraw.h"
#include "control/step.h"
#include "control/tick.h"
#include "display/status.h"
#include "state/state_files.h"

#include "scratch_cwd.h"

namespace {

// The bytes of a tick's panels, by the formatter the tick draws with.
std::string TickFrame(const std::tm& tickTime, int32_t warning, const ControllerRecords& r) {
    std::string frame;
    FormatTickFrame(tickTime, warning, r, frame);
    return frame;
}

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
    m.loaded = LoadStateFiles().texts;
    m.tickMark = ClockNow().tv_sec;
    const std::tm tickTime = LocalTime(m.tickMark);
    const std::string output = TickOutput(m);
    EXPECT_EQ(m.ingredients.water, 750);
    EXPECT_EQ(m.firstTick, 0);
    EXPECT_EQ(output, TickFrame(tickTime, kWarningNone, m));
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
    m.ingredients = {.water = 100, .beans = 50};
    m.button.mode = kModeClean;  // C typed since the last tick
    const std::tm tickTime = LocalTime(m.tickMark);
    const std::string output = TickOutput(m);
    EXPECT_EQ(output, TickFrame(tickTime, kWarningWater, m) + "\a");
    EXPECT_EQ(m.screen.warningCode, kWarningWater) << "kept for a redraw";
    EXPECT_EQ(Read(kButtonFile), "0 0 200 -1 -1 -1 -1 -1 -1") << "the request was dropped";
}

// V and D between two ticks change the records at once; a redraw before the next tick shows
// the panel as that tick drew it, and the next tick shows the change.
TEST_F(RunTickTest, ARedrawBeforeTheNextTickShowsThePanelTheLastTickDrew) {
    Write(kButtonFile, "0 0 200 -1 -1 -1 -1 -1 -1");
    Write(kIngredientFile, "700 30 2");
    Write(kBackUpFile, "0 0 0 0 0 0 0");
    Machine m;
    m.firstTick = 0;
    m.ingredients = {.water = 700, .beans = 30, .powder = 2};
    const std::tm tickTime = LocalTime(m.tickMark);
    TickOutput(m);
    const std::string drawn = StatusPanelText(tickTime, m.button, m.ingredients, m.backup);
    m.button.concentration = 300;  // V
    m.ingredients.powder = 0;      // D
    const std::string redraw = WholeScreenText(m);
    EXPECT_NE(redraw.find(drawn), std::string::npos) << "the panel of the last tick";
    EXPECT_EQ(redraw.find("300ml"), std::string::npos);
    EXPECT_EQ(TickOutput(m).find("200ml"), std::string::npos) << "the next tick takes V";
}

}  // namespace
