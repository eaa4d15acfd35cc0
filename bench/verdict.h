// How far a figure measured on the real clock can be trusted, and what it says of a target:
// the median and the quartiles of paired windows' values, and the verdict they give.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cost {

// The middle and the spread of a set of values (one a paired window, say).
struct Spread {
    std::size_t count = 0;  // 0: nothing was measured, every other field is meaningless
    double median = 0;
    double lowerQuartile = 0;  // the 25th and 75th percentiles, linearly interpolated
    double upperQuartile = 0;
    double lowest = 0;
    double highest = 0;
};

Spread SpreadOf(std::vector<double> values);

enum class Verdict { Met, Missed, WithinNoise, NotMeasured };

// Whether values whose spread is `s` keep at or below `target`: met when the upper quartile
// does, missed when even the lower quartile lies above it, within the noise otherwise (the
// target lies inside the interquartile range).
Verdict AtMost(const Spread& s, double target);

// An exact figure (one that does not vary from tick to tick, or a count): met or missed.
Verdict ExactlyAtMost(double value, double target);

// "met", "MISSED", "within the noise", "not measured".
std::string VerdictWord(Verdict v);

// "%.2f (%.2f–%.2f)" of the median and the quartiles, with `format` for each.
std::string MedianAndQuartiles(const char* format, const Spread& s);

}  // namespace cost
