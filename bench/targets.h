// The targets the cost page judges, and the figures it judges them by, computed from what the
// bench measured: the exact cost of a kind of tick over its passes, two programs' ratio or
// difference window by window, and the verdicts of the real clock's targets.
#pragma once

#include <cstddef>
#include <vector>

#include "passes.h"
#include "results.h"
#include "verdict.h"

namespace cost {

// The targets the page judges.
inline constexpr double kWaitingCallsTarget = 6;            // system calls per waiting tick
inline constexpr double kWaitingInstructionsTarget = 3500;  // user instructions per waiting tick
inline constexpr double kTwinTarget = 1.15;      // idle CPU at most this many times the twin's
inline constexpr double kReferenceTarget = 1.6;  // and at most this many times the reference's
inline constexpr double kLagAboveReference =
    0.5;                                       // ms, the idle tick lag median above the reference's
inline constexpr double kMemoryTarget = 4096;  // KiB

// Passes left out at the start of a counted run: the start itself, its first tick (over the
// bytes the start-up load read), and the second, the first look at the files, which opens them,
// starts the directory watch and keeps what it found.
inline constexpr std::size_t kStartPasses = 4;

// The exact cost of a kind of tick, over the passes of that kind.
struct TickCost {
    Spread calls, terminalBytes, fileBytes;  // from the traced passes
    Spread instructions, allocations;        // from the counted passes
};

TickCost CostOf(const std::vector<Pass>& traced, const std::vector<Pass>& counted);

// The waiting passes of a program left to wait, its start and first ticks left out.
std::vector<Pass> Waiting(const std::vector<Pass>& passes);

// The cost of a waiting tick, over the waiting passes of both runs.
TickCost WaitingCost(const ProgramPasses& p);

// The steady passes of a busy run, its start and first ticks left out.
std::vector<Pass> BusySteady(const std::vector<Pass>& passes);

// The twin makes the calls of coffee-sim's waiting tick: the first of each, compared.
bool TwinFollows(const Results& r);

// The spread of the first program's figure over the second's in each paired window of `w`
// (windows where the second's is 0 left out).
Spread PairedRatio(const Window& w, std::size_t a, std::size_t b, double Figures::*field);
// The same of their difference.
Spread PairedDifference(const Window& w, std::size_t a, std::size_t b, double Figures::*field);

// The verdicts of the idle window: coffee-sim's CPU against the twin's and the reference's,
// and its tick lag median above the reference's.
Verdict TwinVerdict(const Results& r);
Verdict ReferenceVerdict(const Results& r);
Verdict LagVerdict(const Results& r);

}  // namespace cost
