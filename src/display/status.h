// The status panel, rows 15 to 28: tick time, state word, settings, levels, basket and
// reservations, redrawn whole at every tick.
#pragma once

#include <ctime>

#include "state/records.h"

// The display stage: the warning panel when a warning is set, then the status panel.
void MonitorController(const std::tm& tickTime, const ButtonDetectionData& button,
                       const IngredientSensingData& ingredients, const BackUpData& backup,
                       const ExecutionCommand& command);
