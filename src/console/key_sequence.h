// The bytes of one key: a byte of its own, or a terminal's escape sequence (an arrow, a
// function key, Alt with a key), which the machine takes as one key and ignores. Pure, byte by
// byte, so a reader can wait for the rest of a sequence only while one is under way.
#pragma once

inline constexpr int kEscape = 0x1b;

// How long the rest of a sequence may take to come after its last byte. A terminal sends a
// sequence whole, but the link between may not: ssh over a slow line, or a terminal
// multiplexer, can part its bytes by a good fraction of a second, and a part taken for keys
// would run commands (ESC [ C is a C, a cleaning). Terminal multiplexers face the same choice
// and wait this long (tmux's escape-time is 500 ms by default). No key of the machine begins
// with ESC, so the wait costs an operator nothing but a key typed within it after ESC alone,
// which is then Alt with that key.
inline constexpr int kEscapeTimeMillis = 500;

// Where the bytes read so far stand in the current key.
enum class KeyScanState {
    Start,         // no key begun
    Escape,        // ESC read: a sequence, Alt with a key, or ESC alone
    Csi,           // ESC [ and parameter bytes
    Intermediate,  // ESC [ ... and intermediate bytes
    Ss3,           // ESC O
};

// What one byte is to the key being read.
enum class KeyByte {
    Key,        // a key of its own
    Begins,     // ESC: a sequence begins; more may follow
    Continues,  // part of the sequence, which goes on
    Ends,       // the last byte of the sequence
    After,      // not part of the sequence, which ended before it; the byte is the next key
};

// Takes one byte. After Key, Ends and After the state is Start again; a byte that comes
// After is to be read again as the start of the next key.
KeyByte ScanKeyByte(KeyScanState& state, unsigned char byte);

// Whether a sequence is under way, so that its rest is worth a short wait.
inline bool InSequence(KeyScanState state) { return state != KeyScanState::Start; }
