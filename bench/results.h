// What one run of the cost bench measured, handed from the measuring to the report.
#pragma once

#include <string>
#include <vector>

#include "figures.h"
#include "passes.h"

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
    // The window cut into paired windows of `pairedSeconds`, in which every program ran at the
    // same time: per name, its figures in each (over its copies, as `figures`).
    double pairedSeconds = 0;
    std::vector<std::vector<Figures>> paired;
};

// The passes of each program's loop, every call traced or every instruction counted.
struct ProgramPasses {
    std::vector<Pass> traced;   // strace
    std::vector<Pass> counted;  // callgrind
};

struct Results {
    std::string date;     // the day of the run, YYYY-MM-DD
    std::string machine;  // processors, model, kernel, the file system of the working directory
    std::string load;     // the 1, 5 and 15 minute load averages as the bench began
    std::string command;  // how the bench was run

    std::string traceCommand;  // the strace command of the traced passes
    std::string countCommand;  // the callgrind command of the counted passes

    // The exact figures: the program waiting and through a run, the twin and the reference
    // waiting.
    ProgramPasses simWaiting, simBusy, twinWaiting, referenceWaiting;
    bool busyCounted = false;  // the run and the cleaning ended in both of the program's runs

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
