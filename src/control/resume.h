// What the first tick carries on, decided from the records just loaded from the state files.
// The files may describe different moments (a process can end between the button file's write
// and the others'), so the decision never lets them lock the machine or run a finished run again.
#pragma once

#include <cstdint>

#include "state/records.h"

// A reserved run under way when the process ended runs again, not armed: marks the
// reservation of a loaded mode 4 or 3 as running.
void MarkLoadedReservation(const ButtonDetectionData& button, int& cleanReservationState,
                           int& extractReservationState);

// The execution code that a saved request asks for, without any ingredient test.
int32_t LoadedRequestCode(const ButtonDetectionData& button);

// Sets the execution code the first tick runs, and mends the loaded records where they do not
// fit together; the reservation states are those the load has just set.
void ResumeLoadedRun(ButtonDetectionData& button, const IngredientSensingData& ingredients,
                     BackUpData& backup, ExecutionCommand& command, int& cleanReservationState,
                     int& extractReservationState);
