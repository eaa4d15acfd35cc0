// The line of a typed entry, made whole before a dialog reads it. Bytes that arrived before
// the entry's read (typed ahead during raw key mode, or pasted with the key that opened the
// dialog) were not echoed, so they are shown as the terminal's line mode would have shown
// them; the rest of the line is read in the terminal's own line mode, which echoes and edits.
// Either way the rows below the prompt land where the layout expects them.
#pragma once

#include <string>
#include <string_view>

#include "console/input_stream.h"

// The bytes of `typed` as the terminal's line mode echoes them: a control byte as ^X (DEL as
// ^?), a tab and a line end as themselves, every other byte as itself.
std::string LineModeEcho(std::string_view typed);

struct TypedLine {
    std::string text;         // the line as typed, without its line end
    bool endedEarly = false;  // input ended before a line end came
};

// Makes sure `in` holds the whole line of the next typed entry, showing what was not echoed and
// waiting for the operator's Enter when the line is not all there yet. Flushes standard output
// before it waits. The line stays in the stream for the entry's parser.
TypedLine ReadTypedLine(InputStream& in);
