#include "dialogs/dialog_area.h"

#include <cstdio>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/signal_guards.h"
#include "console/typed_line.h"
#include "dialogs/line_input.h"

namespace {

constexpr int kMenuRows = 10;  // the dialog area begins below them

}  // namespace

int WaitForKeyIn(const char* wanted) {
    for (;;) {
        const int key = getch();
        if (key == EOF) return EOF;
        if (key == kRedrawKey) RequestRedraw();
        for (const char* w = wanted; *w != '\0'; ++w) {
            if (key == static_cast<unsigned char>(*w)) return key;
        }
    }
}

EntryLine TakeEntryLine(int promptColumns) {
    const TypedLine line = ReadTypedLine(StandardInput());
    return {ExtraEchoRows(promptColumns, line.text, EchoColumns()), line.endedEarly};
}

void CloseDialog(int dialogRows, int extraRows) {
    const int rows = dialogRows + extraRows;
    std::string closing = "\033[" + std::to_string(rows) + "A";
    for (int row = 0; row < rows; ++row) closing += kBlankRow + '\n';
    closing += "\033[" + std::to_string(kMenuRows + rows) + "A";
    std::fputs(closing.c_str(), stdout);
}
