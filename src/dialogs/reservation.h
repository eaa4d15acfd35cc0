// The reservation dialog, rows 11 to 14: a time of day for an extraction, with its own cup
// size and temperature, or for a cleaning.
#pragma once

#include <cstdint>

#include "dialogs/dialog_area.h"
#include "dialogs/line_input.h"
#include "state/records.h"

// Stores the halves of a typed time that were read, as typed; the others keep their values.
void ApplyTime(const TimeEntry& time, int32_t& hour, int32_t& minute);

// The cup size for a key 1, 2 or 3 (100, 200, 300 ml); 0 for any other key.
int32_t ReservedCupSizeForKey(int key);

// The temperature for a key 1 (hot, 0) or 2 (cold, 1); -1 for any other key.
int32_t ReservedTemperatureForKey(int key);

// The dialog itself, from home back to home. Only the reservation fields of the button record
// change, and only when the operator has gone through the whole path. `behind` draws the whole
// screen again when the dialog must draw itself anew.
void ReservationButtonInterface(int key, ButtonDetectionData& button, const ScreenBehind& behind);
