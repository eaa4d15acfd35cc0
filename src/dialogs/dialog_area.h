// What both dialogs do in the dialog area, rows 11 to 14: wait for one of the keys they offer,
// take a typed entry's line, and close by blanking their rows and returning home.
#pragma once

// Waits for one of the keys in `wanted`, ignoring the rest (an escape sequence included);
// EOF when input ends first. Ctrl-L asks for the screen to be drawn again once the dialog is
// closed.
int WaitForKeyIn(const char* wanted);

// The line of a typed entry written after a prompt of `promptColumns` columns, there in the
// stream for the entry's parser.
struct EntryLine {
    int extraRows = 0;        // rows its echo runs past the prompt's row, at the window's width
    bool endedEarly = false;  // input ended before the line did: nothing moved to the next row
};
EntryLine TakeEntryLine(int promptColumns);

// Blanks the dialog's `dialogRows` rows from row 11, and the `extraRows` a long entry's echo
// ran into, with the cursor on the row below them; then returns home.
void CloseDialog(int dialogRows, int extraRows);
