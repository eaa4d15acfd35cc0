#include "control/step.h"

#include "console/screen.h"
#include "control/reservations.h"
#include "control/resume.h"
#include "control/selection.h"
#include "display/status.h"
#include "display/warning.h"
#include "state/record_text.h"

void FormatTickFrame(const std::tm& tickTime, int32_t warning, const ControllerRecords& r,
                     std::string& frame) {
    frame.assign(WarningWipeText());
    if (warning != kWarningNone) frame += WarningPanelText(warning);
    AppendStatusPanel(frame, tickTime, r.button, r.ingredients, r.backup);
}

namespace {

// Start-up recovery on the first tick, over the bytes the load read; the command selection on
// every later tick.
void ModeHandler(const TickInput& in, ControllerRecords& r) {
    if (r.firstTick == 1) {
        StartUpDecision(in.load.backup.has_value(), r.button, r.ingredients, r.backup, r.command,
                        r.reservations);
    } else {
        SelectCommand(in.tickTime, r.button, r.ingredients, r.backup, r.command, r.reservations);
    }
}

// The command stage: a refused request is dropped, the run takes its step (DataUpdatingUnit,
// by ExtractController or CleanController),
// and the warning, drawn and rung by the plan, lives for this tick only.
void Commander(ControllerRecords& r, TickOutcome& out) {
    out.plan.warning = WarningStands(r.command.warningCode) ? r.command.warningCode : 0;
    DropRefusedRequest(r.button, r.command);
    out.ran.code = r.command.executionCode;
    out.ran.origin = r.reservations.origin;
    out.ran.step =
        AdvanceRun(r.button, r.ingredients, r.backup, r.command, r.reservations, r.heatTicks);
    r.command.warningCode = kWarningNone;
}

// The plan's next file, in the place of the same rank in the last tick's plan: its string keeps
// its storage, so a plan of the same shape as the last is made without allocating, and its text
// is formatted again only when the record differs from the one it was formatted from.
// With `beside`, the file is written only while the progress file holds that record.
template <typename Record>
void Plan(TickPlan& plan, std::size_t& planned, const char* name, const Record& record,
          const BackUpData* beside = nullptr) {
    if (planned == plan.writes.size()) {
        // A new place: whatever an earlier, longer plan left of its fields is no longer its text's.
        plan.writes.push_back(FileImage{name, {}});
        plan.formattedFrom.resize(plan.writes.size());
        plan.formattedFrom[planned] = PlannedFrom{};
    }
    PlannedFrom& from = plan.formattedFrom[planned];
    FileImage& image = plan.writes[planned++];
    image.name = name;
    FormatRecordOnChange(image.content, from.content, record);
    image.onlyWhile = beside != nullptr ? kBackUpFile : nullptr;
    if (beside != nullptr) {
        FormatRecordOnChange(image.holding, from.holding, *beside);
    } else if (!image.holding.empty()) {
        image.holding.clear();
        from.holding = FormattedFrom{};
    }
}

}  // namespace

// The stages of the design, in their order, over the records alone. The warning wipe and
// MonitorController become the panels of the plan, drawn by RunTick; SpeakerController's
// clearing of the warning happens here and its bells in RunTick; the writes of
// ButtonInterfaceController, SensorInterfaceController and the end-of-tick save become the plan's
// files, in one order.
void ControllerTick(const TickInput& in, const ControllerRecords& records, TickOutcome& out) {
    ControllerRecords r = records;
    TickPlan& plan = out.plan;
    out.ran = StepTaken{};
    std::size_t planned = 0;
    const bool first = r.firstTick == 1;
    const bool buttonThere = first ? in.load.button.has_value() : in.buttonFileThere;
    const bool ingredientsThere = first ? in.load.ingredients.has_value() : in.ingredientFileThere;

    ReArmReservations(in.tickTime, r.button, r.reservations);
    // The file controllers: a missing button file gives the record its defaults, a missing
    // ingredient file empties it. On the first tick a file that is there is the start-up load's.
    if (!buttonThere) r.button = ButtonDetectionData{};
    if (!ingredientsThere) r.ingredients = IngredientSensingData{};
    if (first) {
        if (in.load.button) ParseButtonFile(*in.load.button, r.button);
        if (in.load.ingredients) ParseIngredientFile(*in.load.ingredients, r.ingredients);
        if (in.load.backup) ParseBackUpFile(*in.load.backup, r.backup);
    }
    const ButtonDetectionData loadedButton = r.button;
    // The progress record as the last save left it in the file, when that save reached it.
    const BackUpData backupBefore = r.backup;
    // The levels this tick's step draws from reach the ingredient file before anything that
    // counts on them: a supply or a D made since the last tick, or the zeros of a missing file.
    const IngredientSensingData levelsBefore = r.ingredients;

    ModeHandler(in, r);
    Commander(r, out);
    const RunStep step = out.ran.step;

    // The order of the saves. A process can end between any two renames, and whatever the
    // instant, the files must name the run under way, or the run just accepted, with every
    // supply and D counted. The button file is written once a tick, after the tick's decision,
    // so a request typed since the last tick is never in it undecided.
    //   - Button file, then progress file, then ingredient file, at every tick but a run's
    //     last. The tick that accepts a run first gives the button file the run's mode (3 or 4
    //     for a reservation, set in this tick), so a recorded run is always named by its mode;
    //     the progress file then records the run and its start levels, which are the levels
    //     the ingredient file already holds, so a process ended before the first step's levels
    //     moved repeats that step from the same levels. A hot run saves no progress until its
    //     heating is over (the heating draws nothing, and starts over after a restart). The
    //     button file naming a run beside a progress file with no run is thus the one sign of a
    //     run accepted and not yet recorded, and the restart starts it from its beginning.
    //   - At a run's last step, the ingredient file first: its levels at the run's end tell
    //     a restart that the run is over while the progress file still records it; then the
    //     button file's mode 0, while the progress file still says which run it was; then the
    //     progress file with no run. No instant shows a run's mode without a run that is over.
    //   - A run's levels reach the ingredient file only beside the progress file that records
    //     the run: each write of a run's levels waits for the progress file to hold the record
    //     it goes with. While the progress file cannot take a run (a directory under its name,
    //     bits that refuse the user, a file that cannot be read), the ingredient file keeps the
    //     levels the run started from until the run's end, where the button file's mode 0 goes
    //     first and the end levels after it: a process ended on the way then starts the run
    //     again from its start levels, or finds it over with its draw lost, and never draws it
    //     twice. A working progress file holds each record when its levels come, and the
    //     order above is unchanged.
    // On the first tick an existing button file is rewritten only when the start-up decision
    // changed what it says.
    const bool writeButton = !first || !buttonThere || r.button != loadedButton;
    // The ingredient file is named once when the step leaves its levels as they were (equal
    // records have equal bytes); at a run's last step its new levels come first and stand for
    // the ones before.
    // Levels drawn by a run under way before this tick go only beside its record.
    const BackUpData* drawnBy = RunUnderWay(backupBefore) ? &backupBefore : nullptr;
    if (step == RunStep::Ended) {
        Plan(plan, planned, kIngredientFile, r.ingredients, &backupBefore);
        if (writeButton) Plan(plan, planned, kButtonFile, r.button);
        Plan(plan, planned, kBackUpFile, r.backup);
        // Where the first write waited, the end levels come after the mode 0; else nothing.
        Plan(plan, planned, kIngredientFile, r.ingredients);
    } else {
        Plan(plan, planned, kIngredientFile, levelsBefore, drawnBy);
        if (writeButton) Plan(plan, planned, kButtonFile, r.button);
        if (step != RunStep::Heating) Plan(plan, planned, kBackUpFile, r.backup);
        if (r.ingredients != levelsBefore) {
            Plan(plan, planned, kIngredientFile, r.ingredients,
                 step == RunStep::Heating ? nullptr : &r.backup);
        }
    }
    plan.writes.resize(planned);
    r.firstTick = 0;
    out.records = r;
}

TickOutcome ControllerTick(const TickInput& input, const ControllerRecords& records) {
    TickOutcome out;
    ControllerTick(input, records, out);
    return out;
}
