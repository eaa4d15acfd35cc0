// The coffee machine controller: owns the whole machine and runs the loop of passes, each a
// home repaint, a tick when the clock's second has changed, and at most one key.
#include <cstdio>

#include "console/clock.h"
#include "console/command_line.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "control/keys.h"
#include "control/tick.h"
#include "state/directory_lock.h"
#include "state/records.h"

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

    Machine machine;
    ScreenSetUp();
    machine.tickMark = ClockNow().tv_sec;
    bool inputEnded = false;

    for (;;) {
        HomeRepaint();
        if (TickDue(ClockNow().tv_sec, machine.tickMark)) RunTick(machine);

        if (kbhit() != 0) {
            int key = getch() & 0xff;
            // A key read while a run is under way is discarded, not kept for later.
            if (RunUnderWay(machine.backup)) key = 0;
            if (key != 0 && DispatchKey(key, machine) == KeyOutcome::Quit) break;
            continue;  // more bytes may be held in the stream already: poll them first
        }

        // Nothing to do until a key comes or the clock's second changes.
        const long timeout = NanosBeforeNextPass(ClockNow(), machine.tickMark);
        if (timeout == 0) continue;  // the second turned during this pass: tick now
        if (inputEnded) {
            SleepNanos(timeout);
        } else if (WaitForKey(timeout) == KeyWait::EndOfInput) {
            inputEnded = true;
        }
    }
    ExitClear();
    return 0;
}
