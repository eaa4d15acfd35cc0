// The start-up decision: what the first tick carries on, decided from the records just loaded
// from the state files. Every instant a process can end at leaves files that name the run
// under way (its kind, its settings by the button file's mode, its origin) or the request
// that was accepted, so the decision reads them and guesses nothing; files that no instant of
// this program leaves (a hand edit) never lock the machine or draw a level below what it holds.
#pragma once

#include "state/records.h"

// The whole decision over the loaded records: the progress record of a file that did not open
// (`backupLoaded` false), and the run the first tick takes a step of, with its origin. No file
// holds a reservation's state: every reservation starts armed but the one whose run goes on,
// which is running until that run ends. Nothing fires on the first tick; from the second on,
// once no run is under way, an armed reservation whose minute is still on the clock fires,
// one whose run ended before the process did included.
void StartUpDecision(bool backupLoaded, ButtonDetectionData& button,
                     const IngredientSensingData& ingredients, BackUpData& backup,
                     ExecutionCommand& command, Reservations& reservations);
