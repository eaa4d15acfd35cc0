// The command stage of a tick: drop a refused request, advance the run under way by one step,
// save, then hand over to the panels and the speaker.
#pragma once

#include <ctime>

#include "state/records.h"

// What a progress step leaves to be written at the end of its tick.
enum class TickSave {
    IngredientsOnly,  // an unfinished heating tick: the progress file keeps what it held
    BothFiles,        // the ingredient file and the progress file
};

// Stage 7, in its fixed order: drop a refused request, the two device controllers, the
// progress step, the panels, the bells.
void Commander(const std::tm& tickTime, ButtonDetectionData& button,
               IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
               int& heatTicks, int& cleanReservationState, int& extractReservationState);

// A request that this tick's check refused is cancelled; the operator must ask again.
void DropRefusedRequest(ButtonDetectionData& button, const ExecutionCommand& command);

// The extraction and cleaning devices need no driving of their own; the stage keeps their
// place in its order.
void ExtractController();
void CleanController();

// One step of the run that the execution code selects, over the records only; says what the
// end of the tick must save.
TickSave AdvanceRun(ButtonDetectionData& button, ExecutionCommand& command,
                    IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                    int& cleanReservationState, int& extractReservationState);

// The progress step: one step of the run under way, then the end-of-tick save it calls for.
void DataUpdatingUnit(ButtonDetectionData& button, ExecutionCommand& command,
                      IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                      int& cleanReservationState, int& extractReservationState);
