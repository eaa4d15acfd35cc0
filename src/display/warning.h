// The warning panel, rows 30 to 32, and the bell patterns of the three warnings.
#pragma once

#include "state/records.h"

// Sounds the bell pattern of the tick's warning, then clears it.
void SpeakerController(ExecutionCommand& command);
