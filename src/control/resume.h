// The start-up decision: what the first tick carries on, decided from the records just loaded
// from the state files. The files may describe different moments (a process can end between
// the button file's write and the others', or between two renames), so the decision never
// lets them lock the machine, run a finished run again, or resume a run as another one.
#pragma once

#include <cstdint>
#include <ctime>

#include "state/records.h"

// Which of the three state files the start-up load could open and read.
struct LoadedFiles {
    bool button = false;
    bool ingredients = false;
    bool backup = false;
};

// The whole decision over the loaded records: the reservation a loaded reserved mode marks
// as running, the progress record of a file that did not open, and the run the first tick
// takes a step of. The tick time is that of the first tick.
void StartUpDecision(const LoadedFiles& loaded, const std::tm& tickTime,
                     ButtonDetectionData& button, const IngredientSensingData& ingredients,
                     BackUpData& backup, ExecutionCommand& command, Reservations& reservations);

// A reserved run under way when the process ended runs again, not armed: marks the
// reservation of a loaded reserved mode as running.
void MarkLoadedReservation(const ButtonDetectionData& button, Reservations& reservations);

// The execution code that a saved request asks for, without any ingredient test.
int32_t LoadedRequestCode(const ButtonDetectionData& button);
