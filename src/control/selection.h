// Command selection at each idle tick: which request to take by priority, whether the
// ingredients allow it, and the life of the two reservation states.
#pragma once

#include <ctime>

#include "state/records.h"

// Stage 3: a reservation that has ended is armed again once the clock has left its minute.
void ReArmReservations(const std::tm& tickTime, const ButtonDetectionData& button,
                       int& cleanReservationState, int& extractReservationState);

// Stage 6: start-up recovery on the first tick; later, unless a run is under way, the check
// of this tick's request.
void ModeHandler(ButtonDetectionData& button, IngredientSensingData& ingredients,
                 BackUpData& backup, const std::tm& tickTime, ExecutionCommand& command,
                 int& cleanReservationState, int& extractReservationState, int firstTick);
