#include "control/tick.h"

#include "console/clock.h"
#include "console/screen.h"
#include "control/progress.h"
#include "control/selection.h"
#include "state/state_files.h"

void RunTick(Machine& m) {
    // Every stage sees the same time: the second in which the previous tick ended.
    const std::tm tickTime = LocalTime(m.tickMark);
    WarningWipe();
    ReArmReservations(tickTime, m.button, m.cleanReservationState, m.extractReservationState);
    ButtonInterfaceController(m.button, m.firstTick);
    SensorInterfaceController(m.ingredients);
    ModeHandler(m.button, m.ingredients, m.backup, tickTime, m.command, m.cleanReservationState,
                m.extractReservationState, m.firstTick);
    Commander(tickTime, m.button, m.ingredients, m.backup, m.command, m.heatTicks,
              m.cleanReservationState, m.extractReservationState);
    m.firstTick = 0;
    m.tickMark = ClockNow().tv_sec;
}
