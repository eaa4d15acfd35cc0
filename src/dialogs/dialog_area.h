// What both dialogs do in the dialog area, rows 11 to 14: write their rows, take a typed
// entry's line, wait for one of the keys they offer, and close by blanking their rows and
// returning home. The area keeps what each row shows, so that the dialog can draw itself again
// over a fresh screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The screen behind a dialog drawn again whole, as the main loop draws it (cleared, the menu,
// the panels, the cursor at home); false when the window is now too small for the layout, whose
// message then stands instead. The dialogs know nothing of the panels: the loop hands it in.
using ScreenBehind = std::function<bool()>;

// Where a typed entry's line left the screen.
struct EntryLine {
    int extraRows = 0;        // rows its echo ran past the prompt's row, at the window's width
    bool endedEarly = false;  // input ended before the line did
};

class DialogArea {
public:
    explicit DialogArea(ScreenBehind behind);

    // From home to row 11, and the dialog's first row there; the cursor ends on row 12.
    void Open(const std::string& firstRow);
    // A whole row from column 1 and its line end: the cursor goes to the next row.
    void Row(const std::string& text);
    // A prompt with no line end: the typed entry follows it on the same row.
    void Prompt(const std::string& prompt);
    // Takes the typed entry's line after the prompt; it stays in the stream for the entry's
    // parser. The cursor ends on the row below the entry, whether the operator's Enter or the
    // end of input ended it: a line end is written for the Enter that did not come.
    EntryLine TakeEntry(int promptColumns);
    // Replaces what the rows show from row 11 with one row, `text`, the cursor on the row below
    // it: a refusal over the entry that it answers.
    void RowInPlaceOfAll(const std::string& text);
    // Waits for one of the keys in `wanted`, ignoring the rest (an escape sequence included);
    // EOF when input ends first. Ctrl-L draws the whole screen and the dialog's rows again at
    // once. What an entry's read left on its line comes first, as keys.
    int WaitForKey(const char* wanted);
    // Ends the dialog's rows at `dialogRows` rows, blanks them and returns home. Once an
    // entry's echo has run past its row (a long line or a paste, which may have scrolled the
    // screen), the rows below are no longer what was drawn there: the whole screen is drawn
    // again instead. What the dialog's reads left of the entry's line, up to and including its
    // line end, is dropped, so that nothing typed on the line reaches the main loop as a key;
    // bytes after the line end (the next lines of a paste) stay for it.
    void Close(int dialogRows);

private:
    // The whole screen and the dialog's rows, the cursor where it was: below the last row, or
    // after a prompt.
    void DrawAgain();

    ScreenBehind behind_;
    std::vector<std::string> rows_;  // the bytes of each row written from row 11
    std::string prompt_;             // a prompt written on the next row, awaiting its entry
    bool spilled_ = false;           // an entry's echo ran past its row
    bool drawAtClose_ = false;       // a redraw found the window too small for the layout
    bool lineOpen_ = false;          // the stream still holds the end of the entry's line
};
