// The record work of the command stage: drop a refused request, and advance the run under way
// by one step (heating, grinding, extraction or cleaning). Pure: records in, records out.
#pragma once

#include "state/records.h"

// What the end of a tick must save after its step, and in which order the files move.
enum class TickSave {
    // An unfinished heating tick: the ingredient file alone; the progress file keeps what it
    // held, so it never records a run still heating.
    IngredientsOnly,
    // A step that starts or continues a run (or no step at all): the progress file first. A
    // process ended between the two renames leaves the run recorded one step ahead of the
    // levels; the restart resumes from the recorded step and the end tests, counted from the
    // recorded start levels, still draw exactly the run's total.
    ProgressFirst,
    // The step that ends a run: the ingredient file first. A process ended between the two
    // renames leaves a recorded run whose levels already stand at its end, which the start-up
    // decision reads as a run that is over.
    IngredientsFirst,
};

// A request that this tick's check refused is cancelled; the operator must ask again.
void DropRefusedRequest(ButtonDetectionData& button, const ExecutionCommand& command);

// The extraction and cleaning devices need no driving of their own; the command stage keeps
// their place in its order.
void ExtractController();
void CleanController();

// One step of the run that the execution code selects; says what the end of the tick saves.
TickSave AdvanceRun(ButtonDetectionData& button, ExecutionCommand& command,
                    IngredientSensingData& ingredients, BackUpData& backup, int& heatTicks,
                    Reservations& reservations);
