// The coffee machine controller: owns the whole machine and runs the loop of passes, each a
// home repaint, a tick when the clock's second has changed, and at most one key.
#include <cstdio>

#include "console/clock.h"
#include "console/command_line.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/signal_guards.h"
#include "console/terminal_mode.h"
#include "control/keys.h"
#include "control/redraw.h"
#include "control/tick.h"
#include "state/directory_lock.h"
#include "state/records.h"

namespace {

// A tick in a window too small for the layout runs all the same, off the screen.
void Tick(Machine& machine, TickBuffers& kept) {
    if (machine.screen.layout) {
        RunTick(machine, kept);
        return;
    }
    OffScreen off;
    RunTick(machine, kept);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = AnswerCommandLine(argc, argv)) return *status;
    // Before the terminal or a file is touched: a second program in the same directory leaves
    // both exactly as it found them.
    if (!LockWorkingDirectory()) {
        std::fputs("coffee-sim: 이 디렉터리에서 이미 실행 중입니다\n", stderr);
        return 1;
    }
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    InstallTerminalGuards();
    TakeTerminal();

    Machine machine;
    machine.screen.layout = ScreenSetUp();
    machine.tickMark = ClockNow().tv_sec;
    bool inputEnded = false;
    WaitTimer waitTimer;
    TickBuffers tickBuffers;

    for (;;) {
        // A continue, a resize or Ctrl-L in a dialog asked for the whole screen again.
        if (TakeRedrawRequest()) ShowWholeScreen(machine);
        if (machine.screen.layout) HomeRepaint();
        if (TickDue(ClockNow().tv_sec, machine.tickMark)) Tick(machine, tickBuffers);

        if (!inputEnded && kbhit() != 0) {
            int key = getch() & 0xff;
            // A key read while a run is under way is discarded, not kept for later; a redraw
            // changes nothing of the run.
            if (RunUnderWay(machine.backup) && key != kRedrawKey) key = 0;
            if (key != 0 && DispatchKey(key, machine) == KeyOutcome::Quit) break;
            continue;  // more bytes may be held in the stream already: poll them first
        }

        // Nothing to do until a key comes or the clock's second changes.
        const long timeout = NanosBeforeNextPass(ClockNow(), machine.tickMark);
        if (timeout == 0) continue;  // the second turned during this pass: tick now
        if (inputEnded) {
            SleepNanos(timeout);
        } else if (WaitForKey(waitTimer, timeout) == KeyWait::EndOfInput) {
            // A real end: no key can come, and the terminal, if any, has hung up.
            inputEnded = true;
            GiveTerminalBack();
        }
    }
    ExitClear();
    GiveTerminalBack();
    return 0;
}
