// The machine the program runs: the records a tick steps over and what only the loop and the
// screen hold beside them (the tick mark, what the screen last showed, how the process keeps
// its state files). The tick, the keys and the redraw change it.
#pragma once

#include <ctime>
#include <string>

#include "state/kept_files.h"
#include "state/records.h"

// What the screen shows, so that it can be drawn again whole after it was lost.
struct ScreenShown {
    bool layout = true;       // false while a window too small for it shows a message instead
    bool panelDrawn = false;  // a tick has drawn the status panel
    std::tm tickTime{};       // the tick time of the last panel
    int warningCode = 0;      // the warning panel that stands until the next tick, 0 none
    // The records the last panel showed: a redraw shows what that tick drew, not a key's change
    // that no tick has taken yet.
    ButtonDetectionData button;
    IngredientSensingData ingredients;
    BackUpData backup;
    std::string fileNotice;  // the notice of unreadable state files on the dialog rows, if any
};

// Everything the main loop owns, handed down by reference for the length of a call.
struct Machine : ControllerRecords {
    std::time_t tickMark = 0;  // whole seconds of the calendar clock
    ScreenShown screen;
    KeptFiles stateFiles;   // how the process writes the state files, and this tick's reads
    StateFileTexts loaded;  // the start-up load, taken before the terminal, for the first tick
};
