// The terminal's modes over the life of the program: raw key mode (no canonical input, no
// echo, no output flow control) from start to exit, so nothing typed outside a typed entry is
// ever echoed into the layout; the terminal's own line mode while a dialog reads a typed
// entry; and its own settings again at every way out, signals included.
#pragma once

#include <termios.h>

#include <optional>

// The terminal's own settings made into raw key mode: canonical input, echo and output flow
// control off, a read returns as soon as one byte is there. Everything else stays as it was.
termios RawKeyModeOf(const termios& own);

// Keeps the terminal's own settings of standard input and puts it in raw key mode for the
// life of the program; nothing when standard input is not a terminal.
void TakeTerminal();

// The terminal's own settings: those the program found at start while it holds the terminal,
// else those standard input has now; nullopt when it is no terminal.
std::optional<termios> OwnSettings();

// Gives the terminal its own settings back for good (the operator quits).
void GiveTerminalBack();

// The terminal's own line mode for the length of one typed entry, raw key mode again after;
// nothing when the program does not hold the terminal.
class LineMode {
public:
    LineMode();
    ~LineMode();
    LineMode(const LineMode&) = delete;
    LineMode& operator=(const LineMode&) = delete;
    // Whether the terminal came out of raw key mode for it.
    [[nodiscard]] bool Switched() const { return switched_; }

private:
    bool switched_ = false;
};

// Raw key mode for the length of one key read when the program does not hold it already (a
// read outside the main loop's life); the settings it found are given back afterwards.
class RawKeyModeForRead {
public:
    RawKeyModeForRead();
    ~RawKeyModeForRead();
    RawKeyModeForRead(const RawKeyModeForRead&) = delete;
    RawKeyModeForRead& operator=(const RawKeyModeForRead&) = delete;

private:
    termios found_{};
    bool applied_ = false;
};

// For signal handlers, safe there: the terminal's own settings now, before a signal ends or
// stops the program; and the mode it was in applied again when it goes on.
void OwnSettingsFromSignal();
void ModeAgainFromSignal();
