// The line of a typed entry, made whole before a dialog reads it. Bytes that arrived before
// the entry's read (typed ahead during raw key mode, or pasted with the key that opened the
// dialog) were neither edited nor echoed, so they are edited with the terminal's own editing
// keys and shown as its line mode would have shown them; the rest of the line is read in the
// terminal's own line mode, which echoes and edits. Either way the rows below the prompt land
// where the layout expects them.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "console/input_stream.h"

// The bytes of `typed` as the terminal's line mode echoes them: a control byte as ^X (DEL as
// ^?), a tab and a line end as themselves, every other byte as itself.
std::string LineModeEcho(std::string_view typed);

// The editing keys of the terminal's line mode; -1 for a key that is switched off.
struct LineEditKeys {
    int erase = -1;        // VERASE: takes back the character before
    int kill = -1;         // VKILL: takes back the whole line
    int wordErase = -1;    // VWERASE: takes back the word before
    int literalNext = -1;  // VLNEXT: the byte after it is kept as it is
    bool utf8 = false;     // IUTF8: an erase takes a whole UTF-8 character, not one byte
};

// The editing keys that the settings give line mode: none without canonical input, and the
// word erase and the literal next only with IEXTEN, as the terminal itself has them.
LineEditKeys LineEditKeysOf(const termios& settings);

// The bytes as line mode hands them over after editing: each erase, word erase and kill takes
// back what was typed before it within its own line (never a line end or what came before
// one) and is itself dropped. A word erase takes back the blanks and signs before a word and
// then the word, a word being letters, digits and underscores.
std::string EditAsLineMode(std::string_view typed, const LineEditKeys& keys);

struct TypedLine {
    std::string text;         // the line as typed and edited, without its line end
    bool endedEarly = false;  // input ended before a line end came
    // Keys typed in line mode after the line's end were echoed by the terminal below it, where
    // only the whole screen drawn again takes them off.
    bool redrawAfter = false;
};

// Makes sure `in` holds the whole line of the next typed entry: the bytes already held up to
// the line end are the entry's start, edited with `keys` and shown; the rest, when the line is
// not all there yet, is waited for in the terminal's line mode. Flushes standard output before
// it waits. The line stays in the stream for the entry's parser.
TypedLine ReadTypedLine(InputStream& in, const LineEditKeys& keys);
