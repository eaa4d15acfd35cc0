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

// The extraction and cleaning devices need no driving of their own; the command stage keeps
// their place in its order.
void ExtractController();
void CleanController();

// One step of the run that the execution code selects.
RunStep AdvanceRun(ButtonDetectionData& button, IngredientSensingData& ingredients,
                   BackUpData& backup, ExecutionCommand& command, Reservations& reservations,
                   int& heatTicks);
