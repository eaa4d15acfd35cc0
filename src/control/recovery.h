// Start-up recovery: the first tick loads the three state files and hands the loaded records
// to the start-up decision, so a run cut short by the end of the process goes on.
#pragma once

#include <ctime>

#include "state/records.h"

void Recover(const std::tm& tickTime, ButtonDetectionData& button,
             IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
             Reservations& reservations);
