#include "dialogs/reservation.h"

void ReservationButtonInterface(int, ButtonDetectionData&) {}
