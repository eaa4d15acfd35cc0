// The keys of a run of bytes that have all arrived, split by the byte-by-byte scan the program
// reads keys with: for tests and fuzz targets that check the scan over whole runs of bytes.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/key_sequence.h"

// One key found in a run of bytes.
struct ScannedKey {
    std::size_t at;      // its first byte
    std::size_t length;  // bytes it takes
    bool sequence;       // an escape sequence (ignored), or a byte of its own
};

// Splits bytes that have all arrived into keys; a sequence cut off by the end of the bytes is
// one key too, as it is when its rest does not come in time.
inline std::vector<ScannedKey> ScanKeys(std::string_view bytes) {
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
