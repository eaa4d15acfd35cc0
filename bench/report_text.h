// The words of the cost page's figures: numbers with their thousands apart, "n/a" for what was
// not measured, a median with its range, an exact figure with its spread, a verdict before the
// target it is on.
#pragma once

#include <string>
#include <vector>

#include "verdict.h"

namespace cost {

// printf into a string, cut at 4 KiB, far more than any sentence of the page.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The value in `format`; "n/a" for a negative one, which stands for nothing measured.
std::string Number(const char* format, double value);

// A whole number with its thousands apart: 14,326.
std::string Grouped(double value);

// The lowest and highest of the values, "n/a" when there are none.
std::string Range(const char* format, const std::vector<double>& values);

// The median and, after it, the lowest and highest of the values.
std::string MedianAndRange(const char* format, const std::vector<double>& values);

// An exact figure: "7,466" when every tick gave it, else "7,466 (7,279–14,326)", the median
// and the lowest and highest; "n/a" when nothing was counted.
std::string ExactCell(const Spread& s);

// "met: at most 6": the verdict, then the target.
std::string Judged(Verdict v, const std::string& target);

// "every one of the 25", "none of the 25", "12 of the 25".
std::string OfTicks(int part, int whole);

}  // namespace cost
