// The cost document (docs/cost.md) written from what one run of the cost bench measured: the
// exact figures of a tick first, then the figures of the real clock beside the twin's and the
// reference's with their spread over paired windows, the verdicts on the targets, and the
// account of where the cost goes, every sentence made from the same figures.
#pragma once

#include <string>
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

// The exact cost of a kind of tick, over the passes of that kind.
struct TickCost {
    Spread calls, terminalBytes, fileBytes;  // from the traced passes
    Spread instructions, allocations;        // from the counted passes
};

TickCost CostOf(const std::vector<Pass>& traced, const std::vector<Pass>& counted);

// An exact figure: "7,466" when every tick gave it, else "7,466 (7,279–14,326)", the median
// and the lowest and highest; "n/a" when nothing was counted.
std::string ExactCell(const Spread& s);

// The spread of the first program's figure over the second's in each paired window of `w`
// (windows where the second's is 0 left out).
Spread PairedRatio(const Window& w, std::size_t a, std::size_t b, double Figures::*field);
// The same of their difference.
Spread PairedDifference(const Window& w, std::size_t a, std::size_t b, double Figures::*field);

// What the disk costs a tick that writes: the busy minute's CPU and lag on the disk against
// tmpfs, in sentences; `diskOverTmpfs` is the CPU ratio's spread over the minute's paired
// windows.
std::string DiskSentences(const Figures& disk, const Figures& tmpfs, double referenceCpu,
                          const Spread& diskOverTmpfs);

// The paragraph the README quotes: the headline figures and verdicts, and what was missed.
std::string Summary(const Results& r);

// The whole document.
std::string Report(const Results& r);

// Prints the document on standard output.
void PrintReport(const Results& results);

}  // namespace cost
