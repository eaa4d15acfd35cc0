#include "console/key_sequence.h"

namespace {

bool IsParameter(unsigned char b) { return b >= 0x30 && b <= 0x3f; }
bool IsIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2f; }
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7e; }
bool IsPrintable(unsigned char b) { return b >= 0x20 && b <= 0x7e; }

// The sequence is over: the state starts again and the byte tells how.
KeyByte Over(KeyScanState& state, KeyByte how) {
    state = KeyScanState::Start;
    return how;
}

}  // namespace

KeyByte ScanKeyByte(KeyScanState& state, unsigned char byte) {
    switch (state) {
        case KeyScanState::Start:
            if (byte != kEscape) return KeyByte::Key;
            state = KeyScanState::Escape;
            return KeyByte::Begins;
        case KeyScanState::Escape:
            if (byte == '[') {
                state = KeyScanState::Csi;
                return KeyByte::Continues;
            }
            if (byte == 'O') {
                state = KeyScanState::Ss3;
                return KeyByte::Continues;
            }
            // Alt with a printable key sends ESC and the key: one key, not the letter.
            if (IsPrintable(byte)) return Over(state, KeyByte::Ends);
            // ESC alone: a control byte after it, another ESC included, is a key of its own.
            return Over(state, KeyByte::After);
        case KeyScanState::Csi:
            if (IsParameter(byte)) return KeyByte::Continues;
            [[fallthrough]];
        case KeyScanState::Intermediate:
            if (IsIntermediate(byte)) {
                state = KeyScanState::Intermediate;
                return KeyByte::Continues;
            }
            // A byte that no sequence holds here ends it unfinished; it is a key of its own.
            return Over(state, IsFinal(byte) ? KeyByte::Ends : KeyByte::After);
        case KeyScanState::Ss3: return Over(state, KeyByte::Ends);
    }
    return Over(state, KeyByte::After);
}
