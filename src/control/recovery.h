// Start-up recovery: the first tick loads the three state files and turns a saved request
// back into a run, so a run cut short by the end of the process goes on.
#pragma once

#include "state/records.h"

void Recover(ButtonDetectionData& button, IngredientSensingData& ingredients, BackUpData& backup,
             ExecutionCommand& command, int& cleanReservationState, int& extractReservationState);
