#include "control/tick.h"

#include <cstdio>

#include "console/clock.h"
#include "control/recovery.h"
#include "control/step.h"
#include "display/warning.h"
#include "state/file_replace.h"
#include "state/state_files.h"

// The files are given their bytes before the frame is drawn, so a panel never shows a step
// that a process ended at that moment would lose; the bells come last, as their pauses hold
// the thread.
void RunTick(Machine& m, TickBuffers& kept) {
    TickInput input;
    // Every stage sees the same time: the second in which the previous tick ended.
    input.tickTime = LocalTime(m.tickMark);
    if (m.firstTick == 1) {
        input.load = Recover();
    } else {
        input.buttonFileThere = ButtonInterfaceController(m.stateFiles);
        input.ingredientFileThere = SensorInterfaceController(m.stateFiles);
    }
    ControllerTick(m, input, kept.outcome);
    const TickOutcome& outcome = kept.outcome;
    static_cast<ControllerRecords&>(m) = outcome.records;
    SaveStateFiles(outcome.plan.writes, m.stateFiles);
    SyncStateDirectory(m.stateFiles);  // once, after every rename of the tick

    // The panels this tick draws, kept for a redraw: the warning stands until the next wipe.
    m.screen.panelDrawn = true;
    m.screen.tickTime = input.tickTime;
    m.screen.warningCode = outcome.plan.warning;
    FormatTickFrame(kept.frame, input.tickTime, m, outcome.plan.warning);
    std::fputs(kept.frame.c_str(), stdout);
    SpeakerController(outcome.plan.warning);
    m.tickMark = ClockNow().tv_sec;
}
