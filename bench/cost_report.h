// The cost document (docs/cost.md) written from what one run of the cost bench measured: the
// exact figures of a tick first, then the figures of the real clock beside the twin's and the
// reference's with their spread over paired windows, the verdicts on the targets, and the
// account of where the cost goes, every sentence made from the same figures. The tables are
// cost_tables.h's; the figures judged, with their targets and verdicts, come with targets.h and
// their words with report_text.h, both included here for every reader of the page's figures.
#pragma once

#include <string>

#include "report_text.h"
#include "results.h"
#include "targets.h"
#include "verdict.h"

namespace cost {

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
