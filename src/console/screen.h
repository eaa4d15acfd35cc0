// The fixed 33x50 screen: set-up, the menu, the home repaint, the warning wipe and the exit
// clear. Every panel starts and ends with the cursor at home (row 1, column 1) and moves only
// by relative cursor-up and cursor-down counts. All output goes to standard output.
#pragma once

#include <string>

// "%50s" with " ": the 50 spaces that blank one row, without its line end.
inline const std::string kBlankRow(50, ' ');

// Clears the screen, asks for a 33 by 50 text area and draws the menu; the cursor ends at home.
void ScreenSetUp();

// Draws rows 1 to 10 from home and returns the cursor to home.
void printMenu();

// Undoes a key echoed at home and keeps the cursor there; written at every pass of the loop.
void HomeRepaint();

// Blanks the warning panel, rows 30 to 32, at the start of every tick.
void WarningWipe();

// Clears the screen when the operator quits.
void ExitClear();

// The bytes that clear the screen and put the cursor at home.
inline constexpr const char* kClearScreen = "\033[H\033[2J\033[3J";
