/*
 * Reduces a traced run to one Figures record and merges the records of several copies into one.
 * Measure walks the output second by second, matches each second with the syncs in it, and takes
 * CPU, memory and storage from the two process readings. Aggregate then combines such records,
 * with a rule for each field. A lag of -1 means that there was no sample, and Aggregate relies on
 * that exact value.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>

namespace cost {

namespace {

// Matched byte for byte in the program's output, the trailing space included. If the program's
// clock line changes, every second counts as one without a tick.
constexpr const char* kClockLabel = "현재 시간 ";

}  // namespace

// Takes a copy because it sorts. An even count gives the mean of the middle two: 1, 2, 3, 4 give
// 2.5.
double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string Ratio(double a, double b) {
    if (b == 0) return a == 0 ? "=" : "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

double CpuPercent(const ProcessReading& start, const ProcessReading& end) {
    const double span = end.at - start.at;
    // 0.03 s of CPU over 60 s is 0.05 %. Readings that are not apart in time give 0 instead of a
    // division by zero.
    return span > 0 ? 100.0 * (end.cpuSeconds - start.cpuSeconds) / span : 0;
}

Figures Aggregate(const std::vector<Figures>& copies) {
    Figures all;
    if (copies.empty()) return all;
    const double n = static_cast<double>(copies.size());
    std::vector<double> medians;
    std::vector<double> writing;
    std::vector<double> quiet;
    // Seeded from the first copy, since the default of 0 would win every minimum below. The length
    // of the window is taken from that copy alone.
    all.secondsWithTick = copies.front().secondsWithTick;
    all.seconds = copies.front().seconds;
    for (const Figures& f : copies) {
        // Each share is divided before it is added, so the sums are already means when the loop
        // ends.
        all.cpuPercent += f.cpuPercent / n;
        all.terminalBytesPerSecond += f.terminalBytesPerSecond / n;
        all.replacementsPerMinute += f.replacementsPerMinute / n;
        all.fsyncsPerMinute += f.fsyncsPerMinute / n;
        all.storageBytesPerMinute += f.storageBytesPerMinute / n;
        medians.push_back(f.lagMedianMs);
        all.lagMaxMs = std::max(all.lagMaxMs, f.lagMaxMs);
        all.peakRssKiB = std::max(all.peakRssKiB, f.peakRssKiB);
        all.secondsWithTick = std::min(all.secondsWithTick, f.secondsWithTick);
        all.writingTicks += f.writingTicks;
        all.framesAfterSync += f.framesAfterSync;
        writing.push_back(f.writingLagMedianMs);
        quiet.push_back(f.quietLagMedianMs);
    }
    all.lagMedianMs = Median(medians);
    // The medians of the copies that had such ticks.
    std::erase(writing, -1.0);
    // Equality on doubles is exact here: Median returns the literal -1 for a copy without such
    // ticks. Left in, those values would drag the median down; with none remaining, the result is
    // -1 again.
    std::erase(quiet, -1.0);
    all.writingLagMedianMs = Median(writing);
    all.quietLagMedianMs = Median(quiet);
    return all;
}

Figures Measure(const TracedRun& run, double from, double to, const ProcessReading& start,
                const ProcessReading& end) {
    Figures f;
    // Scales counts to a minute by the time between the two readings, not by the window's bounds:
    // 20 s apart gives a factor of 3. The end reading must be later than the start.
    const double perMinute = 60.0 / (end.at - start.at);
    f.cpuPercent = CpuPercent(start, end);
    f.peakRssKiB = static_cast<double>(end.peakRssKiB);
    f.replacementsPerMinute = run.Renames(from, to) * perMinute;
    f.fsyncsPerMinute = run.Fsyncs(from, to) * perMinute;
    f.storageBytesPerMinute =
        static_cast<double>(end.storageBytes - start.storageBytes) * perMinute;
    std::vector<double> lags;
    std::vector<double> writingLags;
    std::vector<double> quietLags;
    std::size_t bytes = 0;
    std::size_t next = 0;  // chunks come in time order
    const std::vector<Chunk>& chunks = run.Chunks();
    // Both bounds are cut to whole seconds and the last second must fit: 100.0 to 160.0 covers 100
    // up to 159, which is 60 seconds.
    for (long s = static_cast<long>(from); s + 1 <= static_cast<long>(to); ++s) {
        ++f.seconds;
        std::string text;
        double first = -1;
        while (next < chunks.size() && chunks[next].at < static_cast<double>(s)) ++next;
        // The cursor never moves back, so each chunk is looked at once over the whole run of
        // seconds.
        for (; next < chunks.size() && chunks[next].at < static_cast<double>(s + 1); ++next) {
            if (first < 0) first = (chunks[next].at - static_cast<double>(s)) * 1000;
            text += chunks[next].bytes;
        }
        // Added before the clock is looked for, so output in a second without a tick still counts
        // towards the terminal bytes.
        bytes += text.size();
        if (text.find(kClockLabel) == std::string::npos) continue;
        ++f.secondsWithTick;
        // The lag is that of the second's first output, even if the clock label arrives in a later
        // chunk.
        lags.push_back(first);
        const std::vector<LoggedCall> syncs =
            run.Syncs(static_cast<double>(s), static_cast<double>(s + 1));
        if (syncs.empty()) {
            quietLags.push_back(first);
            continue;
        }
        ++f.writingTicks;
        writingLags.push_back(first);
        // Back to calendar time to compare with the trace: a frame 5 ms into second 100 is at
        // 100.005, so a sync begun at 100.001 that took 3 ms had returned before it.
        const double frameAt = static_cast<double>(s) + first / 1000;
        if (syncs.front().at + syncs.front().seconds <= frameAt) ++f.framesAfterSync;
    }
    f.writingLagMedianMs = Median(writingLags);
    f.quietLagMedianMs = Median(quietLags);
    f.terminalBytesPerSecond = f.seconds > 0 ? static_cast<double>(bytes) / f.seconds : 0;
    f.lagMedianMs = Median(lags);
    f.lagMaxMs = lags.empty() ? -1 : *std::max_element(lags.begin(), lags.end());
    return f;
}

}  // namespace cost
