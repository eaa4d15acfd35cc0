// What one run of the cost bench measured, handed from the measuring to the report.
#pragma once

#include <string>
#include <vector>

#include "figures.h"
#include "waiting_second.h"

namespace cost {

// Start-ups of one program, one entry a start.
struct StartFigures {
    std::vector<double> toMenuMs;       // exec to the menu (the twin: to its first frame)
    std::vector<double> toFirstTickMs;  // exec to the first panel or frame
    std::vector<double> afterTurnMs;    // the first panel or frame after the second's turn
    std::vector<double> peakRssKiB;     // VmHWM just after it
};

// One window in which several programs ran side by side, each in one or more copies.
struct Window {
    double seconds = 0;
    std::vector<std::string> names;              // the columns, in order
    std::vector<Figures> figures;                // one per name, over its copies (see Aggregate)
    std::vector<std::vector<double>> copiesCpu;  // per name, the CPU of each copy
    // Minute by minute: the CPU of the first program over the others', one vector per other,
    // each from the mean of the copies.
    std::vector<std::vector<double>> minuteRatios;
};

struct Results {
    std::string date;     // the day of the run, YYYY-MM-DD
    std::string machine;  // processors, model, kernel, the file system of the working directory
    std::string load;     // the 1, 5 and 15 minute load averages as the bench began
    std::string command;  // how the bench was run

    std::vector<TracedCall> programSecond;  // the program's waiting second, every call traced
    std::vector<TracedCall> twinSecond;
    std::string traceCommand;  // the strace command those came from

    // Idle: coffee-sim, the twin and the reference loop, in as many copies each.
    Window idle;
    // A run's minute: coffee-sim on the disk, coffee-sim on tmpfs (when there is one), the twin,
    // the reference loop.
    Window busy;
    bool busyEnded = false;  // both runs ended within the minute, in each copy
    bool tmpfs = false;      // the tmpfs copy ran

    StartFigures simStart, twinStart, referenceStart;
};

}  // namespace cost
