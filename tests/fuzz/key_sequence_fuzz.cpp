// The key reader's splitting of bytes into keys, over any bytes: the keys cover the bytes in
// order, each byte in exactly one key; every ESC begins a sequence and every other key is one
// byte; a sequence is ESC alone, ESC [ with its parameter, intermediate and final bytes, ESC O
// and one byte, or ESC and one printable byte, and goes on as far as its bytes allow. The
// byte-by-byte scan agrees.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/key_sequence.h"
#include "scan_keys.h"

#include "require.h"

namespace {

bool InRange(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// The keys as the grammar of the sequences tells them, read left to right.
std::vector<ScannedKey> ReferenceKeys(std::string_view bytes) {
    std::vector<ScannedKey> keys;
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (at(i) != kEscape) {
            keys.push_back({i, 1, false});
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (end < bytes.size() && at(end) == '[') {
            ++end;
            while (end < bytes.size() && InRange(at(end), 0x30, 0x3f)) ++end;
            while (end < bytes.size() && InRange(at(end), 0x20, 0x2f)) ++end;
            if (end < bytes.size() && InRange(at(end), 0x40, 0x7e)) ++end;
        } else if (end < bytes.size() && at(end) == 'O') {
            end = end + 1 < bytes.size() ? end + 2 : end + 1;
        } else if (end < bytes.size() && InRange(at(end), 0x20, 0x7e)) {
            ++end;  // Alt with a printable key
        }
        keys.push_back({i, end - i, true});
        i = end;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<ScannedKey> keys = ScanKeys(bytes);

    std::size_t next = 0;
    for (const ScannedKey& key : keys) {
        Require(key.at == next && key.length >= 1);
        Require(key.sequence == (data[key.at] == kEscape));
        if (!key.sequence) Require(key.length == 1);
        next = key.at + key.length;
    }
    Require(next == size);

    const std::vector<ScannedKey> reference = ReferenceKeys(bytes);
    Require(reference.size() == keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        Require(reference[k].at == keys[k].at && reference[k].length == keys[k].length &&
                reference[k].sequence == keys[k].sequence);
    }

    // Byte by byte, as the reader takes them while it waits for the rest of a sequence: the
    // state says a sequence is under way exactly while one is.
    KeyScanState state = KeyScanState::Start;
    for (std::size_t i = 0; i < size;) {
        const KeyByte role = ScanKeyByte(state, data[i]);
        const bool goesOn = role == KeyByte::Begins || role == KeyByte::Continues;
        Require(InSequence(state) == goesOn);
        if (role != KeyByte::After) ++i;
    }
    return 0;
}
