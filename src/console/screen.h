// The fixed 33x50 screen: set-up, the menu, the home repaint, the warning wipe and the exit
// clear. Every panel starts and ends with the cursor at home (row 1, column 1) and moves only
// by relative cursor-up and cursor-down counts. All output goes to standard output. A window
// too small for the layout shows a message that says so instead.
#pragma once

#include <optional>
#include <string>

#include "console/rows.h"

// "%50s" with " ": the spaces that blank one row, without its line end.
inline const std::string kBlankRow(kLayoutColumns, ' ');

// The bytes that clear the screen and put the cursor at home.
inline constexpr const char* kClearScreen = "\033[H\033[2J\033[3J";

// Clears the screen, asks for a 33 by 50 text area and draws the menu; the cursor ends at
// home. In a window too small for the layout the message stands instead: false then.
bool ScreenSetUp();

// Draws rows 1 to 10 from home and returns the cursor to home.
void printMenu();

// The bytes of the menu, from home back to home.
std::string MenuText();

// Undoes a key echoed at home and keeps the cursor there; written at every pass of the loop.
void HomeRepaint();

// The bytes that blank the warning panel, rows 30 to 32, at the start of every tick.
const std::string& WarningWipeText();

// Clears the screen when the operator quits.
void ExitClear();

struct WindowSize {
    int rows = 0;
    int cols = 0;
};

// The window of the terminal that standard output writes to; nullopt when it is no terminal.
std::optional<WindowSize> OutputWindow();

// Whether the layout fits the window: 33 rows and 50 columns at least, or no window to measure.
bool LayoutFits(const std::optional<WindowSize>& window);

// The screen of a window too small for the layout: cleared, and at the top a message in Korean
// and English giving the size the machine needs and the size the window has, and that S and R
// (whose dialogs need the dialog area) work again once the window is large enough, cut to the
// window's rows and columns so that nothing scrolls; cursor at home.
std::string SmallWindowText(WindowSize window);

// The part of a UTF-8 line that fits in `columns` columns, cut before the first character that
// does not: a character of three or more bytes (Hangul) takes two columns, any other one.
std::string FittedToColumns(const std::string& line, int columns);

// The columns at which a typed entry's echo wraps: the window's width, or the layout's 50.
int EchoColumns();
