// The warning panel, rows 30 to 32, and the bell patterns of the three warnings.
#pragma once

#include <string>

#include "state/records.h"

// The exact bytes of the warning panel for a code of 1, 2 or 3 (any other code: the borders
// around an empty message).
const std::string& WarningPanelText(int code);

// One bell: not enough water.
void Sound1();
// Three bells one second apart: not enough beans and no ground coffee.
void Sound2();
// Two bells half a second apart: spent grounds in the basket.
void Sound3();

// Sounds the bell pattern of the tick's warning; no other code rings. The tick's step clears
// the warning itself, so that every tick starts without one.
void SpeakerController(int32_t warningCode);
