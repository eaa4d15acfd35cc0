// The command stage of a tick: drop a refused request, advance the run under way by one step,
// save, then hand over to the panels and the speaker.
#pragma once

#include <ctime>

#include "state/records.h"

void Commander(const std::tm& tickTime, ButtonDetectionData& button,
               IngredientSensingData& ingredients, BackUpData& backup, ExecutionCommand& command,
               int& heatTicks, int& cleanReservationState, int& extractReservationState);
