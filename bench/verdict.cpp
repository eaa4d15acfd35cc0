/*
 * Reduces measured values to a median and quartiles, judges them against a target and words the
 * result. SpreadOf comes first; AtMost and MedianAndQuartiles work from its Spread, where a count
 * of 0 means nothing was measured. ExactlyAtMost judges a single figure without a spread.
 */
#include "verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cost {

namespace {

// The value at fraction `p` of the sorted values, between the two nearest when it falls
// between them.
double Percentile(const std::vector<double>& sorted, double p) {
    // For 10, 20, 30, 40 and p = 0.25, `at` is 0.75 and the result 10 + 0.75 * 10 = 17.5. The
    // values must not be empty, or size() - 1 wraps round.
    const double at = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    // A single value has no upper neighbour, so the index stays on the last.
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double part = at - static_cast<double>(below);
    return sorted[below] + part * (sorted[above] - sorted[below]);
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    s.count = values.size();
    s.median = Percentile(values, 0.5);
    s.lowerQuartile = Percentile(values, 0.25);
    s.upperQuartile = Percentile(values, 0.75);
    s.lowest = values.front();
    s.highest = values.back();
    return s;
}

Verdict AtMost(const Spread& s, double target) {
    if (s.count == 0) return Verdict::NotMeasured;
    // With quartiles 2 and 5, a target of 5 is met, 4 or 2 is within the noise, and 1 is missed.
    if (s.upperQuartile <= target) return Verdict::Met;
    if (s.lowerQuartile > target) return Verdict::Missed;
    return Verdict::WithinNoise;
}

Verdict ExactlyAtMost(double value, double target) {
    // A negative value stands for no measurement; without this test it could pass as met.
    if (value < 0) return Verdict::NotMeasured;
    return value <= target ? Verdict::Met : Verdict::Missed;
}

std::string VerdictWord(Verdict v) {
    switch (v) {
        case Verdict::Met: return "met";
        case Verdict::Missed: return "MISSED";
        case Verdict::WithinNoise: return "within the noise";
        case Verdict::NotMeasured: break;
    }
    return "not measured";
}

std::string MedianAndQuartiles(const char* format, const Spread& s) {
    if (s.count == 0) return "n/a";
    // A dash between two numbers of which the first is negative reads as a minus: "to".
    const char* between = s.lowerQuartile < 0 ? " to " : "–";
    return Format(format, s.median) + " (" + Format(format, s.lowerQuartile) + between +
           Format(format, s.upperQuartile) + ")";
}

}  // namespace cost
