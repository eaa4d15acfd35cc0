/*
 * Puts measured doubles into words for the page. Formatted text passes through the fixed buffer in
 * Printf. The range and median cells build on Number, so a negative value there reads as not
 * measured, while Grouped prints a negative value with its sign.
 */
#include "report_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "figures.h"

namespace cost {

std::string Printf(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    // Stores at most 4095 bytes and the terminator, so longer text loses its end.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Number(const char* format, double value) {
    if (value < 0) return "n/a";
    return Printf(format, value);
}

std::string Grouped(double value) {
    const std::string digits = Printf("%.0f", std::fabs(value));
    std::string grouped = value < 0 ? "-" : "";
    for (std::size_t n = 0; n < digits.size(); ++n) {
        // A comma goes in when the digits left are a multiple of three: 14326 gets one at n = 2,
        // with 3 left. Without n > 0, 326 would become ",326".
        if (n > 0 && (digits.size() - n) % 3 == 0) grouped += ',';
        grouped += digits[n];
    }
    return grouped;
}

std::string Range(const char* format, const std::vector<double>& values) {
    if (values.empty()) return "n/a";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Number(format, *low) + "–" + Number(format, *high);
}

std::string MedianAndRange(const char* format, const std::vector<double>& values) {
    if (values.empty()) return "n/a";
    return Number(format, Median(values)) + " (" + Range(format, values) + ")";
}

std::string Judged(Verdict v, const std::string& target) { return VerdictWord(v) + ": " + target; }

std::string OfTicks(int part, int whole) {
    if (part == whole) return Printf("every one of the %d", whole);
    if (part == 0) return Printf("none of the %d", whole);
    return Printf("%d of the %d", part, whole);
}

std::string ExactCell(const Spread& s) {
    // Comes first, since both returns below would print a figure for nothing counted.
    if (s.count == 0) return "n/a";
    if (s.lowest == s.highest) return Grouped(s.median);
    return Grouped(s.median) + " (" + Grouped(s.lowest) + "–" + Grouped(s.highest) + ")";
}

}  // namespace cost
