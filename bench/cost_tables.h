// The tables of the cost page, each under its heading and the lines that say how to read it:
// a tick's exact figures, the idle window and the busy minute on the real clock, the start-ups.
// Each row's figures come from targets.h, their words from report_text.h.
#pragma once

#include <cstddef>
#include <string>

#include "results.h"

namespace cost {

// The exact cost of a waiting tick of each program, then of coffee-sim's busy ticks by the
// number of files they replaced.
std::string ExactSection(const Results& r);

// The idle window: each program's figures, the paired ratios and the verdicts, and how far
// copies of one program differ.
std::string IdleSection(const Results& r);

// The column of the reference loop in the busy minute's window, after coffee-sim on the disk,
// coffee-sim on tmpfs where it ran, and the twin.
inline std::size_t BusyReference(const Results& r) { return r.tmpfs ? 3 : 2; }

// The busy minute's table, the ticks that synced a file apart from the others.
std::string BusyTable(const Results& r);

// The start-ups of each program.
std::string StartSection(const Results& r);

}  // namespace cost
