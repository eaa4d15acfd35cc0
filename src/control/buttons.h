// The front-panel buttons: each gives the new value of a button-record field for its key.
#pragma once

#include <cstdint>

// E: the mode of an extraction request.
int32_t ExtractButtonInterface();

// C: the mode of a cleaning request.
int32_t CleaningButtonInterface();

// V: the next cup size, 100 -> 200 -> 300 -> 100 (the truncating remainder by 300, plus 100).
int32_t CupSizeButtonInterface(int32_t cupSize);

// T: hot <-> cold, by the lowest bit of the current value.
int32_t HotColdButtonInterface(int32_t temperature);
