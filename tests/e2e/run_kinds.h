// The runs the crash tests kill, one table for both: the crash-point test kills each run at
// every rename in turn, the resume test at random moments, again and again.
#pragma once

#include <ostream>
#include <vector>

namespace bench {

// What a kill before the run is named leaves in the ingredient file, and what the restart has
// made of it once the machine waits again.
struct UnnamedKill {
    const char* left;
    const char* afterRestart;
};

struct RunKind {
    const char* name;
    const char* buttonFile;
    const char* ingredientFile;
    // The keys that set the run going once row 31 shows `startsAfter` (or, with no text there,
    // as soon as the machine waits); "" for a reservation that fires by itself at 10:00. A
    // reservation refused until the keys mend its cause shows its warning first.
    const char* startsAfter;
    const char* startKeys;
    const char* levelsAfter;  // the ingredient file once the run has ended
    const char* sizeAfterV;   // row 18 once V has been taken after the run
    // Renames of the whole run, its first step's to its last step's, with every file holding
    // its record's bytes at the start.
    int renames;
    // A kill at each of the first renames, before the rename that gives the button file the
    // run's mode: the files name no run and no request then. A front-panel request is lost with
    // the process, and nothing runs; a reservation, whose minute is still on the clock at the
    // restart, fires at the restart's second tick, from the levels the files hold. A supply or a
    // D taken before the run reaches the file first, at rename 1.
    // A kill at any later rename finds the run named in the button file, accepted or under
    // way, and the restart carries it on to exactly its total.
    std::vector<UnnamedKill> unnamed;
    // The ingredient file after a kill at the last rename, where a reservation runs again: the
    // files show its run over with mode 0, and the restart in its minute, which no file tells
    // that the run has been, fires it again if the levels allow; nullptr where they do not.
    const char* afterLastRename;
};

inline void PrintTo(const RunKind& kind, std::ostream* out) { *out << kind.name; }

// Renames of a run: its first step renames the button file (the run's mode), then the
// progress file (the run recorded) and the ingredient file (the first draw), after the
// ingredient file of a supply or a D made before the tick; a hot run saves no progress while
// it heats, so its first step renames the button file alone and its heating steps nothing.
// Each later step renames the files whose bytes it changes; the last step the ingredient
// file, the button file (mode 0) and the progress file.
// clang-format off
inline const RunKind kRunKinds[] = {
    // First step 1 (the mode; heating saves no progress), eight heating steps 0, the tenth 2
    // (heated, and the first grind), 3 grinds 1 each, the last grind with the first pour 2,
    // 8 pours 1 each, the last pour 3.
    {"hot200", "0 0 200 -1 -1 -1 -1 -1 -1", "1000 100 0", "", "E", "800 90 2", "300ml", 19,
     {{"1000 100 0", "1000 100 0"}}, nullptr},
    // First step 3, 3 grinds 1 each, the last grind with the first pour 2, 8 pours 1, last 3.
    {"cold100", "0 1 100 -1 -1 -1 -1 -1 -1", "500 15 0", "", "E", "400 5 2", "200ml", 19,
     {{"500 15 0", "500 15 0"}}, nullptr},
    // First step 3, 8 steps 1 each, the last 3.
    {"cleaning", "0 0 200 -1 -1 -1 -1 -1 -1", "800 0 0", "", "C", "300 0 0", "300ml", 14,
     {{"800 0 0", "800 0 0"}}, nullptr},
    // The cold 100 ml reservation at 10:00, with the cold run's renames; killed before the
    // button file names it, it runs after the restart.
    {"reservedCold100", "0 0 200 -1 -1 10 0 1 100", "500 15 0", "", "", "400 5 2", "300ml", 19,
     {{"500 15 0", "400 5 2"}}, nullptr},
    // The reservation is refused for the spent basket at 10:00 and tried again at every tick
    // of its minute; D empties the basket and E leaves a hot 300 ml request pending, and the
    // next tick's reservation fires over that request: the D's level first, then the cold
    // run's 19. The pending request is gone with the reservation's mode: no run follows.
    // Killed before the D's level is saved, the restart's reservation is refused for the spent
    // basket for the rest of the minute; killed after it, the reservation runs.
    {"reservedCold100OverHot300", "0 0 300 -1 -1 10 0 1 100", "1000 100 2",
     "남은 커피가루를 제거하세요", "DE", "900 90 2", "100ml", 20,
     {{"1000 100 2", "1000 100 2"}, {"1000 100 0", "900 90 2"}}, nullptr},
    // The cleaning reservation is refused for the water at 10:00; the supply dialog tops the
    // tank up, with enough for a second cleaning should the reservation wrongly fire again,
    // and C leaves a request that the reservation fires over: the supplied level first, then
    // the cleaning's 14. Killed before the supplied level is saved, the restart's reservation
    // is refused for the rest of the minute; killed after it, the reservation runs. Killed at
    // the last rename, the restart runs the reservation a second time from the 500 ml left.
    {"reservedCleaningOverC", "0 0 200 10 0 -1 -1 -1 -1", "400 0 0",
     "물이 부족하니 물을 보충하세요", "S1600\nC", "500 0 0", "300ml", 15,
     {{"400 0 0", "400 0 0"}, {"1000 0 0", "500 0 0"}}, "0 0 0"},
    // 500 ml of water typed into the supply dialog and E right after it, before the next
    // tick: the supplied level first, then a cold 100 ml through ground coffee already in the
    // basket: first step 3, 8 pours 1 each, the last pour 3.
    {"supplyWithE", "0 1 100 -1 -1 -1 -1 -1 -1", "0 0 1", "", "S1500\nE", "400 0 2", "200ml", 15,
     {{"0 0 1", "0 0 1"}, {"500 0 1", "500 0 1"}}, nullptr},
};
// clang-format on

}  // namespace bench
