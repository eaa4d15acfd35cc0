// The reservation dialog, rows 11 to 14: a time of day for an extraction, with its own cup
// size and temperature, or for a cleaning.
#pragma once

#include "state/records.h"

void ReservationButtonInterface(int key, ButtonDetectionData& button);
