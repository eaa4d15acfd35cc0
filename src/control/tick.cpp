#include "control/tick.h"

#include "console/clock.h"
#include "console/screen.h"
#include "control/progress.h"
#include "control/recovery.h"
#include "control/selection.h"
#include "display/status.h"
#include "display/warning.h"
#include "state/file_replace.h"
#include "state/state_files.h"

void RunTick(Machine& m) {
    // Every stage sees the same time: the second in which the previous tick ended.
    const std::tm tickTime = LocalTime(m.tickMark);
    WarningWipe();
    ReArmReservations(tickTime, m.button, m.reservations);
    ButtonInterfaceController(m.button, m.firstTick, m.stateFiles);
    SensorInterfaceController(m.ingredients, m.stateFiles);
    ModeHandler(m.button, m.ingredients, m.backup, tickTime, m.command, m.reservations,
                m.firstTick);
    // The panels this tick draws, kept for a redraw: the warning stands until the next wipe.
    m.screen.panelDrawn = true;
    m.screen.tickTime = tickTime;
    m.screen.warningCode = WarningStands(m.command.warningCode) ? m.command.warningCode : 0;
    Commander(tickTime, m.button, m.ingredients, m.backup, m.command, m.heatTicks, m.reservations,
              m.stateFiles);
    SyncStateDirectory(m.stateFiles);  // once, after every rename the stages made
    m.firstTick = 0;
    m.tickMark = ClockNow().tv_sec;
}

// The first tick considers no request, whatever the clock reads: it belongs to recovery.
void ModeHandler(ButtonDetectionData& button, IngredientSensingData& ingredients,
                 BackUpData& backup, const std::tm& tickTime, ExecutionCommand& command,
                 Reservations& reservations, int firstTick) {
    if (firstTick == 1) {
        Recover(tickTime, button, ingredients, backup, command, reservations);
        return;
    }
    SelectCommand(button, ingredients, backup, tickTime, command, reservations);
}

// The panels show the state after this tick's step; the bells come last, and clearing the
// warning there lets every tick start without one.
void Commander(const std::tm& tickTime, ButtonDetectionData& button,
               IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
               int& heatTicks, Reservations& reservations, FileLedger& stateFiles) {
    DropRefusedRequest(button, command);
    ExtractController();
    CleanController();
    DataUpdatingUnit(button, command, ingredients, backup, heatTicks, reservations, stateFiles);
    MonitorController(tickTime, button, ingredients, backup, command);
    SpeakerController(command);
}

void DataUpdatingUnit(ButtonDetectionData& button, ExecutionCommand& command,
                      IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                      Reservations& reservations, FileLedger& stateFiles) {
    switch (AdvanceRun(button, command, ingredients, backup, heatTicks, reservations)) {
        case TickSave::IngredientsOnly: SaveIngredientFile(ingredients, stateFiles); break;
        case TickSave::ProgressFirst:
            SaveEndOfTick(ingredients, backup, SaveOrder::ProgressFirst, stateFiles);
            break;
        case TickSave::IngredientsFirst:
            SaveEndOfTick(ingredients, backup, SaveOrder::IngredientsFirst, stateFiles);
            break;
    }
}
