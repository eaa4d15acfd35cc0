// How a failed check prints the named states of the records: by name, not as raw bytes.
#pragma once

#include <ostream>

#include "state/records.h"

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print. Each case returns, so only a value with no named state
// reaches the last line and prints as its number, such as ReservationState(7).
inline void PrintTo(ReservationState state, std::ostream* out) {
    switch (state) {
        case ReservationState::Armed: *out << "Armed"; return;
        case ReservationState::Running: *out << "Running"; return;
        case ReservationState::Done: *out << "Done"; return;
    }
    *out << "ReservationState(" << static_cast<int>(state) << ")";
}

inline void PrintTo(RunOrigin origin, std::ostream* out) {
    switch (origin) {
        case RunOrigin::None: *out << "None"; return;
        case RunOrigin::FrontPanel: *out << "FrontPanel"; return;
        case RunOrigin::CleanReservation: *out << "CleanReservation"; return;
        case RunOrigin::ExtractReservation: *out << "ExtractReservation"; return;
    }
    *out << "RunOrigin(" << static_cast<int>(origin) << ")";
}

// Builds on the two overloads above, so a failed comparison reads like {clean Armed, extract
// Running, origin FrontPanel}.
inline void PrintTo(const Reservations& r, std::ostream* out) {
    *out << "{clean ";
    PrintTo(r.clean, out);
    *out << ", extract ";
    PrintTo(r.extract, out);
    *out << ", origin ";
    PrintTo(r.origin, out);
    *out << "}";
}
