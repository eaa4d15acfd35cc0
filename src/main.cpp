// The coffee machine controller: owns the whole machine and runs the loop of passes, each a
// home repaint, a tick when the clock's second has changed, and at most one key.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "console/clock.h"
#include "console/command_line.h"
#include "console/input_stream.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/signal_guards.h"
#include "console/terminal_mode.h"
#include "control/keys.h"
#include "control/recovery.h"
#include "control/redraw.h"
#include "control/tick.h"
#include "state/directory_lock.h"
#include "state/records.h"

namespace {

// How long the loop may wait before its next pass: until the next change of the clock's second,
// or sooner, when a pending escape sequence's time is up; 0 when a tick is due now.
long NanosToWait(const Machine& machine, const KeyReader& keys) {
    const long toSecond = NanosBeforeNextPass(ClockNow(), machine.tickMark);
    const long toEscape = keys.NanosToDeadline();
    if (toEscape < 0 || toSecond == 0) return toSecond;
    return toEscape < toSecond ? std::max(toEscape, 1L) : toSecond;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = AnswerCommandLine(argc, argv)) return *status;
    // Before the terminal or a file is touched: a second program in the same directory leaves
    // both exactly as it found them.
    KeptFiles stateFiles;
    switch (LockWorkingDirectory(stateFiles.locks)) {
        case DirectoryLock::Taken: break;
        case DirectoryLock::HeldElsewhere:
            std::fputs("coffee-sim: 이 디렉터리에서 이미 실행 중입니다\n", stderr);
            return 1;
        case DirectoryLock::Impossible:
            std::fprintf(stderr, "coffee-sim: cannot lock the working directory: %s\n",
                         std::strerror(errno));
            return 1;
    }
    // The same for a program whose state files are links into the directory of another.
    if (const char* linked = LockStateFileLinks(stateFiles)) {
        std::fprintf(stderr, "coffee-sim: %s: 링크가 가리키는 디렉터리에서 이미 실행 중입니다\n",
                     linked);
        return 1;
    }
    // A state file that is there but cannot be read stops the program here, before its
    // defaults could be written over the operator's saved state.
    StateFileLoad load = Recover();
    if (load.unreadable != nullptr) {
        std::fprintf(stderr, "coffee-sim: cannot read %s: %s\n", load.unreadable,
                     std::strerror(load.error));
        return 1;
    }
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    InstallTerminalGuards();
    TakeTerminal();

    Machine machine;
    machine.stateFiles = std::move(stateFiles);
    machine.loaded = std::move(load.texts);
    machine.screen.layout = ScreenSetUp();
    machine.tickMark = ClockNow().tv_sec;
    bool inputEnded = false;
    WaitTimer waitTimer;
    KeyReader keys;
    bool quietWait = false;  // the last wait ended with no key
    TickBuffers tickBuffers;

    for (;;) {
        // A continue or a resize asked for the whole screen again.
        if (TakeRedrawRequest()) ShowWholeScreen(machine);
        if (machine.screen.layout) HomeRepaint();
        // In a window too small for the layout the tick draws nothing, but its bells ring.
        if (TickDue(ClockNow().tv_sec, machine.tickMark)) RunTick(machine, tickBuffers);

        // A wait that the timer ended found no key: one that came since is found by the next
        // wait at once, so the pass does not look for one.
        const bool look = !inputEnded &&
                          !(quietWait && keys.NanosToDeadline() < 0 && StandardInput().Held() == 0);
        quietWait = false;
        const std::optional<int> taken = look ? keys.TakeKey() : std::nullopt;
        if (taken) {
            int key = *taken & 0xff;
            // A key read while a run is under way is discarded, not kept for later; a redraw
            // changes nothing of the run.
            if (RunUnderWay(machine.backup) && key != kRedrawKey) key = 0;
            if (key != 0 && DispatchKey(key, machine) == KeyOutcome::Quit) break;
            continue;  // more bytes may be held in the stream already: poll them first
        }

        // Nothing to do until a key comes, the clock's second changes or a pending sequence's
        // time is up.
        const long timeout = NanosToWait(machine, keys);
        if (timeout == 0) continue;  // the second turned during this pass: tick now
        if (inputEnded) {
            SleepNanos(timeout);
        } else {
            // The directory watch's descriptor beside the keys: a change of a state file's name
            // is taken in as it comes, and a wait that found none lets the tick trust the watch.
            WatchedWas watch = WatchedWas::NotLooked;
            const KeyWait waited =
                WaitForKey(waitTimer, timeout, WatchedDescriptor(machine.stateFiles), watch);
            if (watch != WatchedWas::NotLooked) {
                AfterWait(machine.stateFiles, watch == WatchedWas::Ready);
            }
            quietWait = waited == KeyWait::TimedOut;
            if (waited == KeyWait::EndOfInput) {
                // A real end: no key can come, and the terminal, if any, has hung up.
                inputEnded = true;
                GiveTerminalBack();
            }
        }
    }
    ExitClear();
    GiveTerminalBack();
    return 0;
}
