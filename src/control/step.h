// One tick of the controller as one pure step: the records, the tick time and what the file
// controllers saw go in; the records after the tick and a plan of its effects come out (the
// files to write, in the order their renames must follow, the panels to draw and the bells to
// ring). The program and every test run this one function; RunTick only carries the plan out.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "control/progress.h"
#include "state/file_replace.h"
#include "state/record_text.h"
#include "state/records.h"
#include "state/state_files.h"

// What the file controllers found before the step.
struct TickInput {
    std::tm tickTime{};  // the second in which the previous tick ended
    // Every tick after the first: whether the button file and the ingredient file opened.
    bool buttonFileThere = true;
    bool ingredientFileThere = true;
    // The first tick: the bytes the start-up load read, nullopt where a file did not open.
    StateFileTexts load;
};

// What the tick does beyond its records. The panels it draws are the warning wipe, the warning
// panel of `warning` if there is one, and the status panel of the records after the step; the
// bells are the pattern of `warning`.
// The fields each write's content and holding were formatted from, in the place of that write:
// a plan whose file of a rank holds the record it held in the last tick formats nothing.
struct PlannedFrom {
    FormattedFrom content;
    FormattedFrom holding;
};

struct TickPlan {
    std::vector<FileImage> writes;           // each a whole file, renamed into place in this order
    std::vector<PlannedFrom> formattedFrom;  // beside `writes`
    int32_t warning = kWarningNone;
};

// The run the tick's step advanced: what it was, whatever the step did to the records.
struct StepTaken {
    RunStep step = RunStep::None;
    int32_t code = kCodeNone;  // the run's execution code
    RunOrigin origin = RunOrigin::None;
};

struct TickOutcome {
    ControllerRecords records;
    TickPlan plan;
    StepTaken ran;
};

// The bytes of the tick's panels, from home back to home, as one frame, in place of what
// `frame` held. A frame kept from tick to tick keeps its storage: a tick draws it without
// allocating.
void FormatTickFrame(const std::tm& tickTime, int32_t warning, const ControllerRecords& records,
                     std::string& frame);

// The whole tick over the records: re-arming, the file controllers' effects on the records,
// the start-up decision on the first tick or the command selection on the others, the drop of
// a refused request, the run's step, the panels, and the order of the saves.
TickOutcome ControllerTick(const TickInput& input, const ControllerRecords& records);
// The same tick in place of what `outcome` held. An outcome kept from tick to tick keeps the
// storage of its plan's files, so a tick whose plan has the shape of the last one's (every
// waiting tick) allocates nothing.
void ControllerTick(const TickInput& input, const ControllerRecords& records, TickOutcome& outcome);
