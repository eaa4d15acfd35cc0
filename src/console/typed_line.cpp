#include "console/typed_line.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "console/terminal_mode.h"

namespace {

bool LineEndHeld(const InputStream& in) {
    return in.HeldBytes().find('\n') != std::string_view::npos;
}

// Takes every byte that has come, until a line end is held.
void TakeWhatHasCome(InputStream& in) {
    while (!LineEndHeld(in) && in.Fill(0) == Arrival::Bytes) {
    }
}

// The entry's bytes typed ahead, up to its line end, edited and shown as line mode would have
// shown them once edited. They are all shown, whatever an earlier dialog showed of them: its
// rows were blanked when it closed.
void ShowTypedAhead(InputStream& in, const LineEditKeys& keys) {
    const std::string_view held = in.HeldBytes();
    const std::size_t lineEnd = held.find('\n');
    const std::size_t upTo = lineEnd == std::string_view::npos ? held.size() : lineEnd + 1;
    if (upTo == 0) return;
    const std::string edited = EditAsLineMode(held.substr(0, upTo), keys);
    std::fputs(LineModeEcho(edited).c_str(), stdout);
    in.ReplaceHeld(upTo, edited);
}

int Key(const termios& settings, int index) {
    const cc_t key = settings.c_cc[index];
    return key == _POSIX_VDISABLE ? -1 : key;
}

bool IsContinuation(unsigned char c, bool utf8) { return utf8 && (c & 0xc0) == 0x80; }

bool IsWordByte(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Where the character that ends `line` begins, not before `lineStart`; npos when only the
// continuation bytes of a character begun before `lineStart` are there, which stay.
std::size_t LastCharacter(const std::string& line, std::size_t lineStart, bool utf8) {
    std::size_t at = line.size() - 1;
    while (at > lineStart && IsContinuation(static_cast<unsigned char>(line[at]), utf8)) --at;
    if (IsContinuation(static_cast<unsigned char>(line[at]), utf8)) return std::string::npos;
    return at;
}

void EraseCharacter(std::string& line, std::size_t lineStart, bool utf8) {
    if (line.size() == lineStart) return;
    const std::size_t at = LastCharacter(line, lineStart, utf8);
    if (at != std::string::npos) line.resize(at);
}

void EraseWord(std::string& line, std::size_t lineStart, bool utf8) {
    bool seenWord = false;
    while (line.size() > lineStart) {
        const std::size_t at = LastCharacter(line, lineStart, utf8);
        if (at == std::string::npos) return;
        if (IsWordByte(static_cast<unsigned char>(line[at]))) {
            seenWord = true;
        } else if (seenWord) {
            return;
        }
        line.resize(at);
    }
}

}  // namespace

std::string LineModeEcho(std::string_view typed) {
    std::string echo;
    for (const char byte : typed) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f)) {
            echo += byte;
        } else {
            echo += '^';
            echo += static_cast<char>(c ^ 0x40);
        }
    }
    return echo;
}

LineEditKeys LineEditKeysOf(const termios& settings) {
    LineEditKeys keys;
    if ((settings.c_lflag & ICANON) == 0) return keys;
    keys.erase = Key(settings, VERASE);
    keys.kill = Key(settings, VKILL);
    if ((settings.c_lflag & IEXTEN) != 0) {
        keys.wordErase = Key(settings, VWERASE);
        keys.literalNext = Key(settings, VLNEXT);
    }
    keys.utf8 = (settings.c_iflag & IUTF8) != 0;
    return keys;
}

std::string EditAsLineMode(std::string_view typed, const LineEditKeys& keys) {
    std::string line;
    std::size_t lineStart = 0;  // edits never reach back past it
    bool literal = false;
    for (const char byte : typed) {
        const int c = static_cast<unsigned char>(byte);
        if (literal) {
            literal = false;
        } else if (c == keys.literalNext) {
            literal = true;
            continue;
        } else if (c == keys.erase) {
            EraseCharacter(line, lineStart, keys.utf8);
            continue;
        } else if (c == keys.wordErase) {
            EraseWord(line, lineStart, keys.utf8);
            continue;
        } else if (c == keys.kill) {
            line.resize(lineStart);
            continue;
        }
        line += byte;
        if (byte == '\n') lineStart = line.size();
    }
    return line;
}

TypedLine ReadTypedLine(InputStream& in, const LineEditKeys& keys) {
    TypedLine line;
    const bool terminal = in.IsTerminal();
    // Whatever waits now arrived during raw key mode: the terminal neither edited nor echoed it.
    if (terminal) TakeWhatHasCome(in);
    std::optional<LineMode> lineMode;
    if (!LineEndHeld(in) && !in.EndPending()) lineMode.emplace();
    const bool switched = terminal && lineMode && lineMode->Switched();
    // Bytes that came in raw key mode after the last look are handed over at once when line
    // mode begins, as they came, unedited and unechoed, and with no line end of their own:
    // they join the bytes typed ahead, or the next read would take them for a line that the
    // end-of-file key ended.
    if (switched) in.Fill(0);
    // The prompt goes out only now, in line mode, with the bytes typed ahead: what the operator
    // types once it shows is the terminal's to edit and echo.
    if (terminal) ShowTypedAhead(in, keys);
    std::fflush(stdout);
    while (!LineEndHeld(in) && !in.EndPending()) {
        if (in.FillLine() == Arrival::Ended) break;
    }
    lineMode.reset();
    // Bytes typed in line mode after its line (fast typing, the rest of a paste) were echoed
    // by the terminal there, below the entry; now in raw key mode they can be read at once.
    if (switched && in.Fill(0) == Arrival::Bytes) line.redrawAfter = true;

    const std::string_view held = in.HeldBytes();
    const std::size_t lineEnd = held.find('\n');
    line.endedEarly = lineEnd == std::string_view::npos;
    line.text = held.substr(0, line.endedEarly ? held.size() : lineEnd);
    return line;
}
