// The three state files in the working directory: their exact bytes, the per-tick controllers
// that keep them current, the end-of-tick save and the start-up load.
#pragma once

#include "state/records.h"

// Stage 4: keeps the button file current; a missing file gives the record its defaults first.
// On the first tick an existing file is left as it is for the start-up load.
void ButtonInterfaceController(ButtonDetectionData& button, int firstTick);

// Stage 5: makes sure the ingredient file exists; a missing file empties the record.
void SensorInterfaceController(IngredientSensingData& ingredients);

// The end of a progress step: the ingredient file and the progress file from their records.
void SaveEndOfTick(const IngredientSensingData& ingredients, const BackUpData& backup);
