#include "dialogs/dialog_area.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "console/input_stream.h"
#include "console/keyboard.h"
#include "console/rows.h"
#include "console/screen.h"
#include "console/terminal_mode.h"
#include "console/typed_line.h"
#include "dialogs/line_input.h"

namespace {

void Write(const std::string& bytes) { std::fputs(bytes.c_str(), stdout); }

std::string Up(int rows) { return MoveRows(rows, 'A').c_str(); }

// The editing keys of the terminal's own line mode, for the bytes typed ahead of an entry.
LineEditKeys OwnEditKeys() {
    const std::optional<termios> own = OwnSettings();
    return own ? LineEditKeysOf(*own) : LineEditKeys{};
}

// Drops the held bytes up to and including the first line end, or all of them when none is
// held (the end of input cut the line short). Never waits: once an entry has been taken, the
// stream holds its whole line.
void DropRestOfLine(InputStream& in) {
    const std::string_view held = in.HeldBytes();
    const std::size_t lineEnd = held.find('\n');
    in.ReplaceHeld(lineEnd == std::string_view::npos ? held.size() : lineEnd + 1, "");
}

}  // namespace

DialogArea::DialogArea(ScreenBehind behind) : behind_(std::move(behind)) {}

void DialogArea::Open(const std::string& firstRow) {
    Write(DownTo(kDialogArea.first).c_str());
    Row(firstRow);
}

void DialogArea::Row(const std::string& text) {
    Write(text + "\n");
    rows_.push_back(text);
}

void DialogArea::Prompt(const std::string& prompt) {
    Write(prompt);
    prompt_ = prompt;
}

EntryLine DialogArea::TakeEntry(int promptColumns) {
    const TypedLine line = ReadTypedLine(StandardInput(), OwnEditKeys());
    const EntryLine entry{ExtraEchoRows(promptColumns, line.text, EchoColumns()), line.endedEarly};
    // An entry that the end of input ended: nothing took the cursor to the next row.
    if (entry.endedEarly) Write("\n");
    rows_.push_back(prompt_ + LineModeEcho(line.text));
    prompt_.clear();
    lineOpen_ = true;
    if (entry.extraRows > 0 || line.redrawAfter) spilled_ = true;
    return entry;
}

void DialogArea::RowInPlaceOfAll(const std::string& text) {
    rows_ = {text};
    if (spilled_) {
        DrawAgain();
        return;
    }
    // From the row below the entry: the text over row 11, row 12 blanked, back to row 12.
    Write(Up(2) + text + "\n" + kBlankRow + "\n" + kUpOneRow);
}

int DialogArea::WaitForKey(const char* wanted) {
    for (;;) {
        const int key = getch();
        if (key == EOF) return EOF;
        if (key == '\n') lineOpen_ = false;
        if (key == kRedrawKey) DrawAgain();
        for (const char* w = wanted; *w != '\0'; ++w) {
            if (key == static_cast<unsigned char>(*w)) return key;
        }
    }
}

void DialogArea::Close(int dialogRows) {
    if (lineOpen_) DropRestOfLine(StandardInput());
    lineOpen_ = false;
    while (static_cast<int>(rows_.size()) < dialogRows) Row("");
    if (spilled_ || drawAtClose_) {
        behind_();
        return;
    }
    std::string closing = Up(dialogRows);
    for (int row = 0; row < dialogRows; ++row) closing += kBlankRow + '\n';
    closing += UpHomeFrom(kDialogArea.first + dialogRows).c_str();
    Write(closing);
}

void DialogArea::DrawAgain() {
    if (!behind_()) {
        drawAtClose_ = true;  // the rows would land in the message: the close draws instead
        return;
    }
    std::string rows = DownTo(kDialogArea.first).c_str();
    for (const std::string& row : rows_) rows += row + "\n";
    Write(rows + prompt_);
}
