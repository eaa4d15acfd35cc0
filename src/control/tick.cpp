#include "control/tick.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "console/clock.h"
#include "control/step.h"
#include "display/file_notice.h"
#include "display/warning.h"
#include "state/file_replace.h"
#include "state/kept_files.h"
#include "state/state_files.h"

namespace {

// Whether a state file cannot be read, or a write through its link was refused: while none, the
// notice is empty, and a tick spends nothing on it.
bool AnyFileToName(const KeptFiles& kept) {
    return std::any_of(kept.files.begin(), kept.files.end(), [](const KeptFile& file) {
        return file.unreadable != 0 || file.linkRefusal != nullptr;
    });
}

}  // namespace

// The local time of the tick's second. The second after the last tick's, in the same minute,
// is that time a second on: every time zone moves its clocks at the turn of a minute, so the
// conversion is made only at each new minute, and after any other step of the clock.
std::tm TickTime(std::time_t second, TickBuffers& kept) {
    if (kept.timeKnown && second == kept.timeOf + 1 && kept.time.tm_sec < 59) {
        ++kept.time.tm_sec;
    } else {
        kept.time = LocalTime(second);
        kept.timeKnown = true;
    }
    kept.timeOf = second;
    return kept.time;
}

// The files are renamed into place before the frame is drawn, so a panel never shows a step
// that a process ended at that moment would lose. The directory sync that makes the renames
// durable against a power cut comes after the frame, which nothing on the screen waits for;
// the bells come last, as their pauses hold the thread.
void RunTick(Machine& m, TickBuffers& kept) {
    TickInput input;
    // Every stage sees the same time: the second in which the previous tick ended.
    input.tickTime = TickTime(m.tickMark, kept);
    if (m.firstTick == 1) {
        input.load = std::move(m.loaded);
        m.loaded = StateFileTexts{};
    } else {
        input.buttonFileThere = ButtonInterfaceController(m.stateFiles);
        input.ingredientFileThere = SensorInterfaceController(m.stateFiles);
    }
    ControllerTick(input, m, kept.outcome);
    const TickOutcome& outcome = kept.outcome;
    static_cast<ControllerRecords&>(m) = outcome.records;
    SaveStateFiles(outcome.plan.writes, m.stateFiles);

    // The panels this tick draws, kept for a redraw: the warning stands until the next wipe.
    m.screen.panelDrawn = true;
    m.screen.tickTime = input.tickTime;
    m.screen.warningCode = outcome.plan.warning;
    m.screen.button = m.button;
    m.screen.ingredients = m.ingredients;
    m.screen.backup = m.backup;
    // A state file that is there and cannot be read is named on the dialog rows at every tick
    // until it reads again; the tick at which every file reads again blanks them. While every
    // file reads the frame is the panels alone.
    std::string notice = AnyFileToName(m.stateFiles) ? FileNoticeText(m.stateFiles) : std::string();
    // A window too small for the layout keeps its message; the bells ring all the same.
    if (m.screen.layout) {
        FormatTickFrame(input.tickTime, outcome.plan.warning, m, kept.frame);
        if (!notice.empty()) {
            kept.frame += notice;
        } else if (!m.screen.fileNotice.empty()) {
            kept.frame += FileNoticeClearText();
        }
        std::fwrite(kept.frame.data(), 1, kept.frame.size(), stdout);
        std::fflush(stdout);
    }
    m.screen.fileNotice = std::move(notice);
    SyncStateDirectory(m.stateFiles);  // once, after every rename of the tick
    SpeakerController(outcome.plan.warning);
    // The bells' pauses belong to the tick: the next one comes at the turn of a second after them.
    m.tickMark = ClockNow().tv_sec;
}
