// The record work of the command stage: drop a refused request, and advance the run under way
// by one step (heating, grinding, extraction or cleaning). Pure: records in, records out.
#pragma once

#include "state/records.h"

// What a tick's step did to the run: the tick's files are saved in the order this calls for.
enum class RunStep {
    None,     // no run took a step (between runs, or a refused request)
    Heating,  // a hot run heated and has not reached its tenth heating step: no progress saved
    Going,    // a run took a step and goes on
    Ended,    // the step that ended a run
};

// A request that this tick's check refused is cancelled; the operator must ask again.
void DropRefusedRequest(ButtonDetectionData& button, const ExecutionCommand& command);

// One step of the extraction under way: heating (a hot run), grinding into an empty basket,
// then water through the ground coffee, in that order.
RunStep ExtractController(ButtonDetectionData& button, IngredientSensingData& ingredients,
                          BackUpData& backup, ExecutionCommand& command, Reservations& reservations,
                          int& heatTicks);

// One step of the cleaning under way: 50 ml of water through the machine.
RunStep CleanController(ButtonDetectionData& button, IngredientSensingData& ingredients,
                        BackUpData& backup, ExecutionCommand& command, Reservations& reservations);

// The progress step: one step of the run that the execution code selects, by the controller of
// its device.
RunStep AdvanceRun(ButtonDetectionData& button, IngredientSensingData& ingredients,
                   BackUpData& backup, ExecutionCommand& command, Reservations& reservations,
                   int& heatTicks);
