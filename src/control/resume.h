// What the first tick carries on, decided from the records just loaded from the state files.
// The files may describe different moments (a process can end between the button file's write
// and the others'), so the decision never lets them lock the machine or run a finished run again.
#pragma once

#include <cstdint>

#include "state/records.h"

// The execution code of an extraction with these settings, or 0 when they select none.
int32_t ExtractionCode(int32_t temperature, int32_t cupSize);

// The execution code that a saved request asks for, without any ingredient test.
int32_t LoadedRequestCode(const ButtonDetectionData& button);

// Sets the execution code the first tick runs, and mends the loaded records where they do not
// fit together; the reservation states are those the load has just set.
void ResumeLoadedRun(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                     BackUpData& backup, ExecutionCommand& command, int& cleanReservationState,
                     int& extractReservationState);
