// One tick of the controller, and the stages of it that touch the state files or the terminal.
// The decisions they carry out are pure and live in selection, progress and resume.
#pragma once

#include <ctime>

#include "state/file_replace.h"
#include "state/records.h"

// Runs the tick that is due, stage by stage, and sets the tick mark to the clock read after
// its stages.
void RunTick(Machine& machine);

// Start-up recovery on the first tick; on every later tick the command selection.
void ModeHandler(ButtonDetectionData& button, IngredientSensingData& ingredients,
                 BackUpData& backup, const std::tm& tickTime, ExecutionCommand& command,
                 Reservations& reservations, int firstTick);

// The command stage: drop a refused request, the two device controllers, the progress step,
// the panels, the bells.
void Commander(const std::tm& tickTime, ButtonDetectionData& button,
               IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
               int& heatTicks, Reservations& reservations, FileLedger& stateFiles);

// The progress step: one step of the run under way, then the end-of-tick save it calls for.
void DataUpdatingUnit(ButtonDetectionData& button, ExecutionCommand& command,
                      IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                      Reservations& reservations, FileLedger& stateFiles);
