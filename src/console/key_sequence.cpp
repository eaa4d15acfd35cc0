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

std::vector<ScannedKey> ScanKeys(std::string_view bytes) {
    std::vector<ScannedKey> keys;
    KeyScanState state = KeyScanState::Start;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const KeyByte role = ScanKeyByte(state, static_cast<unsigned char>(bytes[i]));
        switch (role) {
            case KeyByte::Key: keys.push_back({i, 1, false}); break;
            case KeyByte::Begins: keys.push_back({i, 1, true}); break;
            case KeyByte::Continues:
            case KeyByte::Ends: ++keys.back().length; break;
            case KeyByte::After: continue;  // read again as the start of the next key
        }
        ++i;
    }
    return keys;
}
