// What signals do to the program: every signal that ends or stops it gives the terminal back
// its own settings first; a continue and a change of the window's size ask for the whole
// screen to be drawn again; a write past the file-size limit is a failed write, not an end.
#pragma once

// Installs the guards, each only over the signal's default action, so that a signal ignored
// when the program started (under nohup, say) stays ignored.
void InstallTerminalGuards();

// Whether a redraw was asked for since the last call; the ask is taken.
bool TakeRedrawRequest();

// A descriptor that becomes readable when a signal asks for a redraw, so that a wait for a
// key ends at once; -1 before the guards are installed.
int RedrawWakeFd();

// Empties the wake descriptor once the wait has seen it.
void DrainRedrawWake();
