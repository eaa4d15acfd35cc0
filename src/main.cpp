// The coffee machine controller: owns the whole machine and runs the loop of passes, each a
// redraw of what was lost, a tick when the clock's second has changed, and a key or a wait.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "console/clock.h"
#include "console/command_line.h"
#include "console/keyboard.h"
#include "console/loop_input.h"
#include "console/screen.h"
#include "console/signal_guards.h"
#include "console/terminal_mode.h"
#include "control/keys.h"
#include "control/machine.h"
#include "control/redraw.h"
#include "control/tick.h"
#include "state/directory_lock.h"
#include "state/kept_files.h"
#include "state/state_files.h"

namespace {

// Locks the working directory and each directory a state file's link leads into, and loads the
// three state files into the machine, all before the terminal is touched; the exit status when
// the program cannot go on. A second program in the same directory leaves the terminal and the
// files exactly as it found them.
std::optional<int> LockAndLoad(Machine& machine) {
    switch (LockWorkingDirectory(machine.stateFiles.locks)) {
        case DirectoryLock::Taken: break;
        case DirectoryLock::HeldElsewhere:
            std::fputs("coffee-sim: 이 디렉터리에서 이미 실행 중입니다\n", stderr);
            return 1;
        case DirectoryLock::Impossible:
            std::fprintf(stderr, "coffee-sim: cannot lock the working directory: %s\n",
                         std::strerror(errno));
            return 1;
    }
    if (const char* linked = LockStateFileLinks(machine.stateFiles)) {
        std::fprintf(stderr, "coffee-sim: %s: 링크가 가리키는 디렉터리에서 이미 실행 중입니다\n",
                     linked);
        return 1;
    }
    // A state file that is there but cannot be read stops the program here, before its
    // defaults could be written over the operator's saved state.
    StateFileLoad load = LoadStateFiles();
    if (load.unreadable != nullptr) {
        std::fprintf(stderr, "coffee-sim: cannot read %s: %s\n", load.unreadable,
                     std::strerror(load.error));
        return 1;
    }
    machine.loaded = std::move(load.texts);
    return std::nullopt;
}

// Takes the terminal and draws the screen; the first tick comes at the next turn of a second.
void TakeScreen(Machine& machine) {
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    InstallTerminalGuards();
    TakeTerminal();
    machine.screen.layout = ScreenSetUp();
    machine.tickMark = ClockNow().tv_sec;
}

// Acts on one key between ticks. A key read while a run is under way is discarded, not kept for
// later; Ctrl-L still draws the screen again, which changes nothing of the run.
KeyOutcome ActOnKey(int key, Machine& machine) {
    if (key == 0 || (RunUnderWay(machine.backup) && key != kRedrawKey)) return KeyOutcome::Continue;
    return DispatchKey(key, machine);
}

// Waits for the next pass with the state files' directory watch beside the keys: a change of a
// state file's name is taken in as it comes, and a wait that found none lets the next tick trust
// the watch without reading it.
void WaitForNextPass(LoopInput& input, Machine& machine) {
    std::array<WatchedFd, 1> watch{};
    watch[0].fd = WatchedDescriptor(machine.stateFiles);
    if (watch[0].fd < 0) {
        input.Wait(machine.tickMark);
        return;
    }
    input.Wait(machine.tickMark, watch);
    if (watch[0].looked) AfterWait(machine.stateFiles, watch[0].readable);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = AnswerCommandLine(argc, argv)) return *status;
    Machine machine;
    if (const auto status = LockAndLoad(machine)) return *status;
    TakeScreen(machine);
    LoopInput input;
    TickBuffers tickBuffers;

    for (;;) {
        RedrawWhatWasLost(machine);
        // In a window too small for the layout the tick draws nothing, but its bells ring.
        if (TickDue(ClockNow().tv_sec, machine.tickMark)) RunTick(machine, tickBuffers);
        // After a key the next pass comes at once: more bytes may be held in the stream already.
        if (const std::optional<int> key = input.TakeKey()) {
            if (ActOnKey(*key, machine) == KeyOutcome::Quit) break;
        } else {
            WaitForNextPass(input, machine);
        }
    }
    ExitClear();
    GiveTerminalBack();
    return 0;
}
