// The figures of one program over a window of the cost bench: CPU, terminal bytes, tick lag,
// memory and what it did to the disk, from its output's arrival times, its strace log and /proc.
#pragma once

#include <string>
#include <vector>

#include "traced_run.h"

namespace cost {

struct Figures {
    double cpuPercent = 0;  // of one core
    double terminalBytesPerSecond = 0;
    double lagMedianMs = -1;  // from the change of the second to the first output in it
    double lagMaxMs = -1;
    int secondsWithTick = 0;  // seconds whose output shows the clock
    int seconds = 0;
    double peakRssKiB = 0;
    double replacementsPerMinute = 0;
    double fsyncsPerMinute = 0;
    double storageBytesPerMinute = 0;
    // The ticks that synced a file (a writing tick) against the others, from the trace's syncs
    // in the tick's second: how many, how many drew their frame only after one of their syncs
    // had returned, and the lag median of each kind.
    int writingTicks = 0;
    int framesAfterSync = 0;
    double writingLagMedianMs = -1;
    double quietLagMedianMs = -1;
};

// The figures of `run` over the whole seconds of [from, to), with its counters read at the
// window's start and end.
Figures Measure(const TracedRun& run, double from, double to, const ProcessReading& start,
                const ProcessReading& end);

// The figures of copies of one program together: the means of CPU, bytes and disk counts, the
// median of the lag medians, the highest lag and memory, the fewest seconds with a tick, the
// sums of the writing ticks.
Figures Aggregate(const std::vector<Figures>& copies);

// CPU as a percentage of one core between two readings.
double CpuPercent(const ProcessReading& start, const ProcessReading& end);

double Median(std::vector<double> values);

// The text "%.2f" of a / b; "=" when both are 0, "n/a" when only b is.
std::string Ratio(double a, double b);

}  // namespace cost
