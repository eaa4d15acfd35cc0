// The cost document (docs/cost.md) written from what one run of the cost bench measured: the
// tables, each figure beside the twin's and the reference's, the targets, and the account of
// where the cost goes, in sentences made from the same figures.
#pragma once

#include "results.h"

namespace cost {

// Prints the document on standard output.
void PrintReport(const Results& results);

}  // namespace cost
