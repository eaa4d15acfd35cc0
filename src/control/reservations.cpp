/*
 * Steps the two reservations through their states, with the origin in the shared record as the
 * link between a run's start and its end. RunAccepted stores it, and RunEnded reads it back to
 * find the reservation to close, so acceptance has to come first.
 */
#include "control/reservations.h"

namespace {

// The state of the reservation an origin names; nullptr for a front-panel run or none.
ReservationState* StateOf(RunOrigin origin, Reservations& reservations) {
    switch (origin) {
        case RunOrigin::CleanReservation: return &reservations.clean;
        case RunOrigin::ExtractReservation: return &reservations.extract;
        default: return nullptr;
    }
}

}  // namespace

// Seconds play no part; an hour of 24 matches no normal clock time, so it is never due.
bool ReservationDue(const std::tm& tickTime, int32_t hour, int32_t minute) {
    return tickTime.tm_hour == hour && tickTime.tm_min == minute;
}

// Only a finished reservation is re-armed; a running one stays running until its run ends.
void ReArmReservations(const std::tm& tickTime, const ButtonDetectionData& button,
                       Reservations& reservations) {
    // A 07:30 reservation done at 07:30:20 stays done through 07:30:59 and is armed by the first
    // call at 07:31; moving its set time re-arms it sooner.
    if (reservations.clean == ReservationState::Done &&
        !ReservationDue(tickTime, button.cleanHour, button.cleanMinute)) {
        reservations.clean = ReservationState::Armed;
    }
    if (reservations.extract == ReservationState::Done &&
        !ReservationDue(tickTime, button.extractHour, button.extractMinute)) {
        reservations.extract = ReservationState::Armed;
    }
}

RunOrigin OriginOfMode(int32_t mode) {
    switch (mode) {
        case kModeExtract:
        case kModeClean: return RunOrigin::FrontPanel;
        case kModeReservedExtract: return RunOrigin::ExtractReservation;
        case kModeReservedClean: return RunOrigin::CleanReservation;
        default: return RunOrigin::None;
    }
}

void RunAccepted(RunOrigin origin, Reservations& reservations) {
    reservations.origin = origin;
    if (ReservationState* state = StateOf(origin, reservations)) *state = ReservationState::Running;
}

void RunEnded(Reservations& reservations) {
    ReservationState* state = StateOf(reservations.origin, reservations);
    // Must precede the reset of the origin, which makes a repeated call change nothing.
    if (state != nullptr && *state == ReservationState::Running) *state = ReservationState::Done;
    reservations.origin = RunOrigin::None;
}
