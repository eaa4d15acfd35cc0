// The life of the two reservations, in one place: armed -> running when its run is accepted,
// running -> done when that run ends, done -> armed once the clock has left its minute; and the
// origin of the run under way, which says which reservation, if any, its end closes.
#pragma once

#include <cstdint>
#include <ctime>

#include "state/records.h"

// A reservation is due in every tick whose hour and minute are its own: it carries no date.
bool ReservationDue(const std::tm& tickTime, int32_t hour, int32_t minute);

// A reservation that has ended is armed again once the clock has left its minute.
void ReArmReservations(const std::tm& tickTime, const ButtonDetectionData& button,
                       Reservations& reservations);

// The origin a request's mode names: 1 and 2 the front panel, 3 the extraction reservation,
// 4 the cleaning reservation; None for any other mode.
RunOrigin OriginOfMode(int32_t mode);

// A run was accepted (or resumed) with this origin: a reserved one marks its reservation running.
void RunAccepted(RunOrigin origin, Reservations& reservations);

// The run under way has ended: the reservation it came from is done until its minute is over;
// a front-panel run leaves both alone.
void RunEnded(Reservations& reservations);
